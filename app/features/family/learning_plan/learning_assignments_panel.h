#pragma once

#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class LearningAssignmentController;
class LearningAssignmentForm;
class QVBoxLayout;

// One learner's arcade practice assignments as a column of cards, for one of three audiences:
// centre staff (assign mode: create, cancel, retry an unconfirmed command), a parent (what the
// centre sent, played for the child) and the child (missions with their progress).
class LearningAssignmentsPanel : public QWidget
{
    Q_OBJECT
public:
    using Play = std::function<void(const QJsonObject &assignment)>;

    struct Options
    {
        FamilyRepository client;
        QString assignmentsPath;
        bool assignMode = false;
        bool kidMode = false;
        // The panel disposes its controller when it closes.
        bool ownsController = false;
        QString playerId;
        // Starts the assigned game; handed a copy of the assignment.
        Play onPlayAssignment;
        // A controller the holder already made; else the panel makes one on first use.
        QPointer<LearningAssignmentController> controller;
    };

    explicit LearningAssignmentsPanel(Options options, QWidget *parent = nullptr);
    ~LearningAssignmentsPanel() override;

    LearningAssignmentController *controller();
    const Options &options() const { return m_options; }

    // "Assign practice": the assignable activities, the form, then the send.
    QCoro::Task<> create();
    // Sends through the controller and reloads once the service confirmed.
    QCoro::Task<> send(QJsonObject command);
    // The activities of the document this program can assign, each with only the levels it plays.
    static QList<QJsonObject> assignableActivities(const QJsonObject &document);

Q_SIGNALS:
    // The form was opened (tests drive it).
    void formOpened(LearningAssignmentForm *form);

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *card(const QJsonObject &assignment, QWidget *parent);
    QCoro::Task<> cancel(QJsonObject assignment);
    void openResults(const QJsonObject &assignment);

    Options m_options;
    QPointer<LearningAssignmentController> m_controller;
    QVBoxLayout *m_column;
    QWidget *m_list = nullptr;
    bool m_rebuildQueued = false;
    // The language the cards were last written in.
    bool m_afrikaans = false;
};
