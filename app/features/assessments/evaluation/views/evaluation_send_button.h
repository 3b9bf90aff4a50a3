#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QWidget>

#include <optional>

class QProgressBar;
class QPushButton;

// The results screen's bottom action: check Zentaro, send the first evaluation, save changes to
// the linked one, or choose the evaluation to replace, by the first matching situation.
class EvaluationSendButton : public QWidget
{
    Q_OBJECT
public:
    explicit EvaluationSendButton(QWidget *parent = nullptr);

    void setState(const EvaluationSession &session, bool checking, bool sending, std::optional<bool> hasEvaluations);
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void checkRequested();
    void sendRequested(bool chooseReplacement);

private:
    QPushButton *m_button;
    QProgressBar *m_spinner;
    enum class Press { none, check, send, choose } m_press = Press::none;
};
