/*
 * Turns a grade into a column of chart cards inside a page frame and keeps them in step with the
 * values its owner passes in. setValues is the single way in: it rebuilds the cards when the grade
 * changes, then refreshes texts, cards and footer. Edits made in a card or in the footer leave
 * through inputChanged and totalOverridden, and nothing here stores them. All charts share one
 * flat list of inputs, and each card is tied to it by the start position buildCards gives it.
 */
#include "features/assessments/evaluation/screens/form_perception_section_screen.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"

#include <QVBoxLayout>

#include <numeric>

FormPerceptionSectionScreen::FormPerceptionSectionScreen(int grade, AppLanguage language, QList<int> inputs,
                                                         std::optional<int> total, std::optional<int> band,
                                                         std::chrono::milliseconds stopwatchTick, QWidget *parent)
    : QWidget(parent), m_frame(new detail::ChartPageFrame(true, true, this)), m_stopwatchTick(stopwatchTick)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_frame->footer(), &detail::Footer::totalOverridden, this, &FormPerceptionSectionScreen::totalOverridden);
    // m_grade still holds -1 here, so for any real grade this first call also builds the cards.
    setValues(grade, language, std::move(inputs), total, band);
}

void FormPerceptionSectionScreen::buildCards()
{
    // m_cards keeps plain pointers to cards handed to the frame, so both are emptied together;
    // otherwise setValues would go on writing to the previous grade's cards.
    m_frame->clearCards();
    m_cards.clear();
    const FormPerceptionLayout layout = FormPerceptionEngine::layoutForGrade(m_grade);
    int position = 0;
    // position is the index of a chart's first input in the flat list. Counts of 1, 4, 3 and 0
    // would give cards starting at 0, 1 and 5, and none for the last chart.
    for (int count : {layout.chartA, layout.chartB, layout.chartC, layout.chartD}) {
        if (count <= 0)
            continue;
        // The third argument is true only for the card that starts at 0, the first one added.
        auto *card = new detail::GroupCard(position, count, position == 0, m_stopwatchTick);
        connect(card, &detail::GroupCard::inputChosen, this, &FormPerceptionSectionScreen::inputChanged);
        m_frame->addCard(card);
        m_cards.append(card);
        position += count;
    }
}

void FormPerceptionSectionScreen::setValues(int grade, AppLanguage language, QList<int> inputs,
                                            std::optional<int> total, std::optional<int> band)
{
    // The grade is stored first because buildCards reads m_grade. With an unchanged grade the card
    // widgets stay in place and only their values are refreshed.
    if (grade != m_grade) {
        m_grade = grade;
        buildCards();
    }
    m_frame->setTexts(language, detail::chartText(language, QStringLiteral("Form Perception"), QStringLiteral("Vormwaarneming")),
                      detail::chartText(language, QStringLiteral("Tap each box to mark correct. Unselected = wrong."),
                                        QStringLiteral("Tik op elke blokkie om dit as korrek te merk. Ongemerk = verkeerd.")));
    const QList<int> display = FormPerceptionEngine::normalizeInputs(inputs, grade);
    const QString chart = detail::chartText(language, QStringLiteral("Chart"), QStringLiteral("Grafiek"));
    // Every card gets the whole list, not a slice. Letters follow card order, so index 2 is titled
    // with C; they match the layout's charts as long as a chart without inputs has none with
    // inputs after it.
    for (int n = 0; n < m_cards.size(); ++n)
        m_cards.at(n)->setValues(chart + QLatin1Char(' ') + QChar(u'A' + n), display);
    const QList<int> maxes = FormPerceptionEngine::chartMaxes(grade);
    // The maximum is the sum over all charts. A missing band becomes an empty text, which keeps it
    // apart from a band of 0.
    m_frame->footer()->setValues(language, total, std::accumulate(maxes.cbegin(), maxes.cend(), 0),
                                 band ? QString::number(*band) : QString());
}
