#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class LearningAssignmentController;
class QVBoxLayout;

// The assignments of a controller, each with its progress and, while it is open, a play action
// given {"gameId", "difficulty", "language"}.
class LearningAssignmentsPanel : public QWidget
{
    Q_OBJECT
public:
    using Play = std::function<void(const QJsonObject &)>;

    LearningAssignmentsPanel(QString playerId, LearningAssignmentController *controller, Play play,
                             QWidget *parent = nullptr);

private:
    void scheduleRebuild();
    void rebuild();

    QString m_playerId;
    QPointer<LearningAssignmentController> m_controller;
    Play m_play;
    QVBoxLayout *m_column;
    QWidget *m_list = nullptr;
    bool m_rebuildQueued = false;
};
