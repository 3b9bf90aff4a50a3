/*
 * Shows one card of boxes per chart, with the chart lengths for the grade deciding how many cards
 * there are and how the flat list of inputs is divided among them. setValues drives everything: a
 * new grade replaces the cards, and each call rewrites the titles, the marks and the footer.
 * Choices made by the user go straight out as signals and are not recorded here.
 */
#include "features/assessments/evaluation/screens/spacial_relations_section_screen.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"

#include <QVBoxLayout>

#include <numeric>

SpacialRelationsSectionScreen::SpacialRelationsSectionScreen(int grade, AppLanguage language, QList<int> inputs,
                                                             std::optional<int> total, QString band, QWidget *parent)
    : QWidget(parent), m_frame(new detail::ChartPageFrame(false, false, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // Connecting signal to signal forwards the overridden total as it is; the footer shows a new
    // total when setValues is called with it.
    connect(m_frame->footer(), &detail::Footer::totalOverridden, this, &SpacialRelationsSectionScreen::totalOverridden);
    setValues(grade, language, std::move(inputs), total, std::move(band));
}

void SpacialRelationsSectionScreen::buildCards()
{
    // Both collections are emptied before the loop so that no pointer from the previous grade
    // stays in m_cards.
    m_frame->clearCards();
    m_cards.clear();
    int position = 0;
    // Each card starts where the one before it ended. Lengths of 10 and 12 would give start
    // positions 0 and 10, so input 13 would be the fourth box of the second chart.
    for (int count : SpacialRelationsEngine::chartLengths(m_grade)) {
        auto *card = new detail::SpacialChartCard(position, count);
        connect(card, &detail::SpacialChartCard::inputChosen, this, &SpacialRelationsSectionScreen::inputChanged);
        m_frame->addCard(card);
        m_cards.append(card);
        position += count;
    }
}

void SpacialRelationsSectionScreen::setValues(int grade, AppLanguage language, QList<int> inputs,
                                              std::optional<int> total, QString band)
{
    // Rebuilding only on a different grade keeps the existing card widgets through ordinary
    // updates, such as the one that follows a tapped box.
    if (grade != m_grade) {
        m_grade = grade;
        buildCards();
    }
    m_frame->setTexts(language,
                      detail::chartText(language, QStringLiteral("Spacial Relations"), QStringLiteral("Ruimtelike Verhoudings")),
                      detail::chartText(language, QStringLiteral("Mark correct boxes. Each correct answer = 1 point."),
                                        QStringLiteral("Merk korrekte blokkies. Elke korrekte antwoord = 1 punt.")));
    // Normalizing uses the same grade the cards were built for, so list and cards describe the
    // same charts.
    const QList<int> display = SpacialRelationsEngine::normalizeInputs(inputs, grade);
    const QString chart = detail::chartText(language, QStringLiteral("Chart"), QStringLiteral("Kaart"));
    // Titles count from 1 while the cards are indexed from 0, so the first card is titled with 1.
    for (int n = 0; n < m_cards.size(); ++n)
        m_cards.at(n)->setValues(chart + QLatin1Char(' ') + QString::number(n + 1), display);
    // The sum starts from 0, so an empty list of maxima gives a maximum of 0.
    const QList<int> maxes = SpacialRelationsEngine::chartMaxes(grade);
    m_frame->footer()->setValues(language, total, std::accumulate(maxes.cbegin(), maxes.cend(), 0), band);
}
