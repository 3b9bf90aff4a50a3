/*
 * Shows one score picker card per auditory step and a footer with the total and the band. The
 * constructor builds the cards and connects their signals, then setValues() fills in texts and
 * scores; later calls refresh the same cards. Choices go out through inputChanged and
 * totalOverridden and are not kept here, so the owner has to answer with setValues() before a
 * choice shows.
 */
#include "features/assessments/evaluation/screens/auditory_section_screen.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"

#include <QVBoxLayout>

#include <numeric>

namespace {
// The auditory maximum is the same for every grade.
constexpr int kAuditoryMaximum = 36;
} // namespace

AuditorySectionScreen::AuditorySectionScreen(AppLanguage language, QList<int> inputs, std::optional<int> total,
                                             QString band, QWidget *parent)
    : QWidget(parent), m_frame(new detail::ChartPageFrame(false, false, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_frame->footer(), &detail::Footer::totalOverridden, this, &AuditorySectionScreen::totalOverridden);
    const QList<AuditoryStep> &steps = auditorySteps();
    // The index in auditorySteps() is the card's position and comes back in inputChanged, so the
    // inputs list has to follow the same order.
    for (int position = 0; position < steps.size(); ++position) {
        auto *card = new detail::AuditoryStepCard(position, steps.at(position).maxScore);
        connect(card, &detail::AuditoryStepCard::inputChosen, this, &AuditorySectionScreen::inputChanged);
        m_frame->addCard(card);
        m_cards.append(card);
    }
    setValues(language, std::move(inputs), total, std::move(band));
}

void AuditorySectionScreen::setValues(AppLanguage language, QList<int> inputs, std::optional<int> total, QString band)
{
    m_frame->setTexts(language, detail::chartText(language, QStringLiteral("Auditory"), QStringLiteral("Ouditief")),
                      detail::chartText(language, QStringLiteral("Choose the score for each step."),
                                        QStringLiteral("Kies die telling vir elke stap.")));
    // The whole list goes to each card, which picks out the entry at its own position.
    const QList<int> display = AuditoryEngine::normalizeInputs(inputs);
    const QList<AuditoryStep> &steps = auditorySteps();
    const QString step = detail::chartText(language, QStringLiteral("Step"), QStringLiteral("Stap"));
    for (int n = 0; n < m_cards.size(); ++n) {
        // A step labelled 2 with a maximum of 4 gets the title "Step 2 / 4" in English.
        m_cards.at(n)->setValues(QStringLiteral("%1 %2 / %3").arg(step, steps.at(n).label).arg(steps.at(n).maxScore), display);
    }
    m_frame->footer()->setValues(language, total, kAuditoryMaximum, band);
}
