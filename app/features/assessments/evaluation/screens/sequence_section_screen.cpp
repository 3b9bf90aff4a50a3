/*
 * Shows one score card per chart, where each chart takes exactly one entry in the list of inputs.
 * setValues rebuilds the cards on a change of grade and otherwise refreshes them in place, then
 * updates the footer's total, maximum and band. Scores chosen in a card and totals typed over in
 * the footer are passed on as signals; the owner is expected to hand the resulting values back
 * through setValues.
 */
#include "features/assessments/evaluation/screens/sequence_section_screen.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"

#include <QVBoxLayout>

#include <numeric>

SequenceSectionScreen::SequenceSectionScreen(int grade, AppLanguage language, QList<int> inputs,
                                             std::optional<int> total, QString band, QWidget *parent)
    : QWidget(parent), m_frame(new detail::ChartPageFrame(false, false, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_frame->footer(), &detail::Footer::totalOverridden, this, &SequenceSectionScreen::totalOverridden);
    // The moved arguments are not used again in the constructor. The initial m_grade of -1 makes
    // this call build the first set of cards.
    setValues(grade, language, std::move(inputs), total, std::move(band));
}

void SequenceSectionScreen::buildCards()
{
    // The frame and m_cards must list the same cards, since setValues walks m_cards and numbers
    // its titles from it.
    m_frame->clearCards();
    m_cards.clear();
    const SequenceLayout layout = SequenceEngine::layoutForGrade(m_grade);
    const QList<int> maxes = SequenceEngine::chartMaxes(m_grade);
    int position = 0;
    // The leading 1 gives chart A a card for every grade. For the other charts the count only
    // decides whether a card exists: 1, 0, 0, 0 gives a single card, and 1, 1, 1, 1 gives four at
    // positions 0 to 3.
    for (int count : {1, layout.chartB, layout.chartC, layout.chartD}) {
        if (count < 1)
            continue;
        // value() returns 0 when the list of maxima is shorter than the position, where at() would
        // require a valid index.
        auto *card = new detail::SequenceGroupCard(position, maxes.value(position));
        connect(card, &detail::SequenceGroupCard::inputChosen, this, &SequenceSectionScreen::inputChanged);
        m_frame->addCard(card);
        m_cards.append(card);
        // Skipped charts do not reach this line, so position stays the index of the card's score
        // both in the inputs and in the maxima.
        ++position;
    }
}

void SequenceSectionScreen::setValues(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total,
                                      QString band)
{
    // buildCards takes its layout from m_grade, so the new grade is stored before the call.
    if (grade != m_grade) {
        m_grade = grade;
        buildCards();
    }
    m_frame->setTexts(
        language, detail::chartText(language, QStringLiteral("Sequencing"), QStringLiteral("Opeenvolging")),
        detail::chartText(language,
                          QStringLiteral("Grade 0-3: choose score out of 10. Grade 4+: choose score out of 6 for each chart."),
                          QStringLiteral("Graad 0-3: kies die telling uit 10. Graad 4+: kies die telling uit 6 vir elke grafiek.")));
    // The inputs are fitted to the grade before display, and each card gets the complete list
    // together with its title.
    const QList<int> display = SequenceEngine::normalizeInputs(inputs, grade);
    const QString chart = detail::chartText(language, QStringLiteral("Chart"), QStringLiteral("Grafiek"));
    for (int n = 0; n < m_cards.size(); ++n)
        m_cards.at(n)->setValues(chart + QLatin1Char(' ') + QChar(u'A' + n), display);
    // The footer's maximum is the sum of the chart maxima: four charts of 6 give 24, one chart of
    // 10 gives 10. The band arrives as finished text and is passed on unchanged.
    const QList<int> maxes = SequenceEngine::chartMaxes(grade);
    m_frame->footer()->setValues(language, total, std::accumulate(maxes.cbegin(), maxes.cend(), 0), band);
}
