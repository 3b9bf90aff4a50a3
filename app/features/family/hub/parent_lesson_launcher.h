#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/hub/family_card_action_flow.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// Starts a child's learning on this phone from the parent's dashboard: a centre home lesson of a
// linked learner, or any learning intent, through the family card action screen in Kid Mode. One
// launch and one card action screen at a time.
class ParentLessonLauncher : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The parent's adult context is ready (signed in, the dashboard loaded).
        std::function<bool()> adultReady;
        // Session work is paused (a credential change in progress).
        std::function<bool()> sessionWorkPaused;
        // Runs after the card action screen closed, so a lesson finished there shows at once.
        std::function<void()> onLessonSubmission;
        // A learner's assignments from the node API (by slug), for a lesson update not among the
        // live lessons.
        std::function<QCoro::Task<QList<QJsonObject>>(QString studentSlug)> assignments;
        // The viewed receipt of an assignment.
        std::function<QCoro::Task<>(QString assignmentId)> markViewed;
    };

    static const QString kNoLessonTitle;
    static const QString kNoLessonText;
    static const QString kLessonEnded;
    static const QString kUpdateFailed;

    explicit ParentLessonLauncher(Hooks hooks, QObject *parent = nullptr);

    bool launchingLesson() const { return m_launchingLesson; }
    bool openingChildAction() const { return m_openingChildAction; }

    // The slug of a learner row: "slug", else "student_slug", else "studentNumber", trimmed.
    static QString learnerSlug(const QVariantMap &learner);
    // The link source of a linked learner.
    static QJsonObject learnerSource(const QString &slug);

    // The learner's centre lesson (`selectedTask`, else the first of `liveLessons`) in Kid Mode; "No
    // Lesson" when there is none; a lesson that cannot be played is told in a snack bar.
    QCoro::Task<> launchStudentLesson(QWidget *context, QVariantMap learner, QList<QVariantMap> liveLessons,
                                      std::optional<QVariantMap> selectedTask = std::nullopt);
    // A lesson update of the parent's inbox ("assignmentId", else "refId", for the learner of
    // "studentSlug"): the task among `liveLessons`, else among the learner's assignments; one still
    // assigned gets its viewed receipt (not awaited, failures ignored) and starts.
    QCoro::Task<> openLessonUpdate(QWidget *context, QVariantMap update, QVariantMap learner, QList<QVariantMap> liveLessons);
    // The card action screen on "lesson" (a lesson intent) or "play", until it closes.
    QCoro::Task<> playOnThisPhone(QWidget *context, ChildLearningIntent intent, QString name,
                                  FamilyCardActionFlow::SourceLoader loadSource);

private:
    bool mayFollowUp(const QWidget *context) const;

    Hooks m_hooks;
    bool m_launchingLesson = false;
    bool m_openingChildAction = false;
};
