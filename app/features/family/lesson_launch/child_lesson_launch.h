#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArcadeScopeGuard;
class ChildLessonPreparation;

// The centre lesson a lesson start answer hands to one child.
struct ChildLessonActivity
{
    QString studentId;
    std::optional<QString> assignmentId;
    QString centreId;
    QJsonObject payload;
    std::optional<QJsonObject> rewardAccount;
};

// The page of a child's centre lesson: built from the session revision, the child's learner id
// and the lesson start answer, which it checks first. The page keeps to its revision, prepares the
// child's reward account and then runs the lesson player.
class ChildLessonLaunch : public QWidget
{
    Q_OBJECT
public:
    static const QString kNotForThisChild;
    static const QString kRewardStateUnavailable;

    // Prepares the learner's reward account before the lesson (replaceable in tests).
    using Prepare = std::function<QCoro::Task<>(QString learnerId)>;

    // The activity of `answer` for `learnerId`; FormatException kNotForThisChild or
    // kRewardStateUnavailable otherwise.
    static ChildLessonActivity check(const QString &learnerId, const QJsonObject &answer);

    // FormatException as check().
    ChildLessonLaunch(int revision, const QString &learnerId, const QJsonObject &answer, QWidget *parent = nullptr);

    const ChildLessonActivity &activity() const { return m_activity; }
    // The lesson player once the reward account is ready; null before.
    QWidget *player() const { return m_player; }
    ArcadeScopeGuard *guard() const { return m_guard; }
    ChildLessonPreparation *preparation() const { return m_preparation; }

    // Tests: replaces the reward work of the lesson and arcade preparations.
    static void setPrepareForTesting(Prepare prepare);
    static Prepare preparationForTesting();

private:
    int m_revision;
    ChildLessonActivity m_activity;
    ArcadeScopeGuard *m_guard = nullptr;
    ChildLessonPreparation *m_preparation = nullptr;
    QPointer<QWidget> m_player;
};
