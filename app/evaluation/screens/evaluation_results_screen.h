#pragma once

#include "evaluation/models/evaluation_models.h"
#include "evaluation/models/evaluation_session.h"
#include "evaluation/providers/evaluation_providers.h"

#include <QWidget>

#include <optional>

// The results of an assessment, opened from the journey on the same live assessment.
class EvaluationResultsScreen : public QWidget
{
    Q_OBJECT
public:
    EvaluationResultsScreen(EvaluationSession session, std::optional<EvaluationSessionArgs> args,
                            QWidget *parent = nullptr);

    const EvaluationSession &session() const { return m_session; }
    const std::optional<EvaluationSessionArgs> &args() const { return m_args; }

private:
    EvaluationSession m_session;
    std::optional<EvaluationSessionArgs> m_args;
    // Keeps the journey's assessment live while this page is open.
    EvaluationNotifierHandle m_notifier;
};
