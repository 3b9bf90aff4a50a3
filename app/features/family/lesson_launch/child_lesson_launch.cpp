/*
 * Checks the answer to a lesson start and builds the page that runs the lesson for one child. The
 * constructor checks first and then nests three layers: an arcade scope guard holds the
 * preparation page, which later calls back to build the player. The checked activity is copied
 * into that callback. A process-wide replacement for the reward work is also kept here, which the
 * preparation page asks for at each attempt.
 */
#include "features/family/lesson_launch/child_lesson_launch.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "core/app_exception.h"
#include "features/family/lesson_launch/child_lesson_preparation.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_revision_notifier.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"

#include <QVBoxLayout>

const QString ChildLessonLaunch::kNotForThisChild = QStringLiteral("This lesson is not available to this child.");
const QString ChildLessonLaunch::kRewardStateUnavailable = QStringLiteral("The lesson reward state is unavailable.");

namespace {
ChildLessonLaunch::Prepare &prepareOverride()
{
    // Made on first use and shared by the whole process. Empty means that the real reward work
    // runs; storing an empty function restores that.
    static ChildLessonLaunch::Prepare prepare;
    return prepare;
}
} // namespace

ChildLessonActivity ChildLessonLaunch::check(const QString &learnerId, const QJsonObject &answer)
{
    // Throws on every call, so the code after a failed test can take the tested value as present
    // and of the right type.
    const auto refuse = [] { throw FormatException(kNotForThisChild); };
    const QJsonValue activityValue = answer.value(QStringLiteral("activity"));
    if (!activityValue.isObject() || learnerId.isEmpty())
        refuse();
    const QJsonObject activity = activityValue.toObject();
    // QJsonValue compares type as well as content: a studentId of the number 7 does not match the
    // learner id "7".
    if (activity.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("lesson"))
        || activity.value(QStringLiteral("studentId")) != QJsonValue(learnerId))
        refuse();
    const QJsonValue assignment = activity.value(QStringLiteral("assignmentId"));
    if (!assignment.isUndefined() && !assignment.isNull() && !assignment.isString())
        refuse();
    const QJsonValue centre = activity.value(QStringLiteral("centreId"));
    const QJsonValue payload = activity.value(QStringLiteral("payload"));
    if (!centre.isString() || !payload.isObject())
        refuse();
    // The child is named twice, in the activity and inside the payload, and both must be this
    // learner.
    const QJsonValue student = payload.toObject().value(QStringLiteral("student"));
    if (!student.isObject() || student.toObject().value(QStringLiteral("slug")) != QJsonValue(learnerId))
        refuse();
    const QJsonValue reward = answer.value(QStringLiteral("rewardAccount"));
    if (!reward.isUndefined() && !reward.isNull() && !reward.isObject())
        throw FormatException(kRewardStateUnavailable);

    ChildLessonActivity checked;
    checked.studentId = learnerId;
    // An absent and a null assignmentId both pass the test above and both end here as no value.
    if (assignment.isString())
        checked.assignmentId = assignment.toString();
    checked.centreId = centre.toString();
    checked.payload = payload.toObject();
    if (reward.isObject())
        checked.rewardAccount = reward.toObject();
    return checked;
}

// The check runs in the initialiser list, so a refused answer throws before a preparation, guard
// or layout exists.
ChildLessonLaunch::ChildLessonLaunch(int revision, const QString &learnerId, const QJsonObject &answer, QWidget *parent)
    : QWidget(parent), m_revision(revision), m_activity(check(learnerId, answer))
{
    setObjectName(QStringLiteral("ChildLessonLaunch"));
    // The launch is the page the navigator holds; Back reaches the lesson player inside it, which
    // saves its progress before it closes this page.
    Navigator::setBackReachesContent(this, true);
    // The process-wide session revision, followed for as long as the page lives.
    IntNotifier *session = followSessionRevision(this);

    const ChildLessonActivity activity = m_activity;
    // Called by the preparation's render() once the account is ready; until then m_player stays
    // null.
    m_preparation = new ChildLessonPreparation(activity.studentId, revision, activity.rewardAccount, [this, activity] {
        // A centre lesson without an assignment is played at the centre, not recorded as home work.
        auto *player = new VaduZizovu(activity.studentId, std::nullopt, activity.centreId, activity.assignmentId.has_value(),
                                      std::nullopt, std::nullopt, std::nullopt, QJsonObject(activity.payload),
                                      activity.assignmentId, true);
        m_player = player;
        return player;
    });
    m_guard = new ArcadeScopeGuard(session, revision, m_preparation, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
}

void ChildLessonLaunch::setPrepareForTesting(Prepare prepare)
{
    prepareOverride() = std::move(prepare);
}

ChildLessonLaunch::Prepare ChildLessonLaunch::preparationForTesting()
{
    return prepareOverride();
}
