/*
 * Builds a results page that so far shows only a bold heading, and holds the session it was given
 * along with an optional handle to the live evaluation.
 */
#include "evaluation/screens/evaluation_results_screen.h"

#include <QLabel>
#include <QVBoxLayout>

EvaluationResultsScreen::EvaluationResultsScreen(EvaluationSession session, std::optional<EvaluationSessionArgs> args,
                                                 QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_args(std::move(args))
{
    setObjectName(QStringLiteral("EvaluationResultsScreen"));
    // Reads the member because the args parameter has been moved from. Without args the handle
    // stays default-constructed.
    if (m_args)
        m_notifier = evaluationNotifierProvider(*m_args);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Evaluation Results"), this);
    title->setObjectName(QStringLiteral("resultsTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setBold(true);
    // Scales from the inherited size, so a 10 point font becomes 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    column->addWidget(title);
    // The stretch takes the spare height and keeps the title at the top.
    column->addStretch(1);
}
