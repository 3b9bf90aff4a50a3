#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

// The saved-copy and Zentaro card of the results screen: where the assessment is kept, whether
// Zentaro confirmed it, the grade line, and the check and open actions.
class EvaluationSavePanel : public QFrame
{
    Q_OBJECT
public:
    explicit EvaluationSavePanel(QWidget *parent = nullptr);

    void setState(const EvaluationSession &session, bool checking, bool sending, std::optional<bool> hasEvaluations,
                  const std::optional<QString> &syncMessage, const std::optional<QString> &zentaroAddress);

    // "Assessment grade: R · Sequence: Not tested / 10".
    static QString gradeLine(const EvaluationSession &session);

Q_SIGNALS:
    void refreshRequested();
    void openRequested();

private:
    QLabel *m_title;
    QLabel *m_saved;
    QLabel *m_status;
    QLabel *m_grade;
    QLabel *m_note;
    QLabel *m_skipped;
    QLabel *m_first;
    QLabel *m_message;
    QLabel *m_checking;
    QLabel *m_already;
    QPushButton *m_refresh;
    QPushButton *m_open;
};
