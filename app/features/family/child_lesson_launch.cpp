/*
 * Turns the service's answer for a child's lesson into a running lesson. The constructor checks
 * the answer, puts up a waiting page and launches start(), which awaits the reward account and
 * then swaps in either the player or a notice with a "Back" button. The page stays tied to the
 * session revision it was given: once that revision has moved, start() ends without touching the
 * page. replaceContent() expects exactly one item in the layout, so the layout must be filled
 * before start() runs.
 */
#include "features/family/child_lesson_launch.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/child_rewards_repository.h"
#include "features/family/kid_launch_overlay.h"
#include "features/family/session_scoped_content.h"
#include "features/gamification/rewards/reward_account_snapshot.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/play/vadu_zizovu.h"
#include "platform/routing/navigator.h"
#include "session/kestrova_session_auth.h"
#include "session/player_credential.h"
#include "session/session_scope_changes.h"
#include "ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

const QString ChildLessonLaunch::kNotForThisChild = QStringLiteral("This lesson is not available to this child.");
const QString ChildLessonLaunch::kRewardStateUnavailable = QStringLiteral("The lesson reward state is unavailable.");

namespace {
// Function-local static returned by reference, so setPrepareForTesting() writes the same object
// that prepare() reads. While it is empty, the real preparation runs.
ChildLessonLaunch::Prepare &prepareOverride()
{
    static ChildLessonLaunch::Prepare prepare;
    return prepare;
}
} // namespace

// Throws instead of returning a partial result. The constructor calls this in its initialiser
// list, so a refused answer leaves no widget and starts no coroutine.
ChildLessonActivity ChildLessonLaunch::check(const QString &learnerId, const QJsonObject &answer)
{
    // Always throws; the code after each refuse() relies on the value having passed.
    const auto refuse = [] { throw FormatException(kNotForThisChild); };
    const QJsonValue activityValue = answer.value(QStringLiteral("activity"));
    if (!activityValue.isObject() || learnerId.isEmpty())
        refuse();
    const QJsonObject activity = activityValue.toObject();
    // Comparing whole QJsonValues checks kind and content together: a missing "studentId" or a
    // number never equals the learner's text.
    if (activity.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("lesson"))
        || activity.value(QStringLiteral("studentId")) != QJsonValue(learnerId))
        refuse();
    // Absent and null both mean "no assignment"; a number or an object is refused rather than read
    // as none.
    const QJsonValue assignment = activity.value(QStringLiteral("assignmentId"));
    if (!assignment.isUndefined() && !assignment.isNull() && !assignment.isString())
        refuse();
    const QJsonValue centre = activity.value(QStringLiteral("centreId"));
    const QJsonValue payload = activity.value(QStringLiteral("payload"));
    if (!centre.isString() || !payload.isObject())
        refuse();
    // The payload names its student a second time. Both names must match the learner, or one child
    // could play a lesson prepared for another.
    const QJsonValue student = payload.toObject().value(QStringLiteral("student"));
    if (!student.isObject() || student.toObject().value(QStringLiteral("slug")) != QJsonValue(learnerId))
        refuse();
    const QJsonValue reward = answer.value(QStringLiteral("rewardAccount"));
    if (!reward.isUndefined() && !reward.isNull() && !reward.isObject())
        throw FormatException(kRewardStateUnavailable);

    ChildLessonActivity checked;
    checked.studentId = learnerId;
    if (assignment.isString())
        checked.assignmentId = assignment.toString();
    checked.centreId = centre.toString();
    checked.payload = payload.toObject();
    if (reward.isObject())
        checked.rewardAccount = reward.toObject();
    return checked;
}

ChildLessonLaunch::ChildLessonLaunch(int revision, const QString &learnerId, const QJsonObject &answer, QWidget *parent)
    : QWidget(parent), m_revision(revision), m_activity(check(learnerId, answer))
{
    setObjectName(QStringLiteral("ChildLessonLaunch"));
    m_waiting = new KidRocketLaunch(QString(), QStringLiteral("your lesson"), nullptr, ReducedMotion::enabled());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SessionScopedContent(revision, m_waiting, this));
    // Comes last because a QCoro task runs at once up to its first suspension, and start() may
    // need the layout filled above.
    ErrorZone::launch(start(), this);
}

QCoro::Task<> ChildLessonLaunch::start()
{
    // The widget can be destroyed while the coroutine is suspended. These locals live in the
    // coroutine's own frame, so they can be read before it is known whether the widget still
    // exists.
    const QPointer<ChildLessonLaunch> self(this);
    const QString learner = m_activity.studentId;
    const int revision = m_revision;
    const auto current = [&] { return self && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady(); };
    if (!current())
        co_return;
    // Success and failure both go through the session check below before anything is shown, so a
    // failure caused by a session change puts up no notice.
    bool prepared = true;
    try {
        co_await prepare(learner);
    } catch (...) {
        prepared = false;
    }
    if (!current())
        co_return;
    if (!prepared) {
        // Without its reward account the lesson would pay nothing: it is not started.
        auto *failed = new QWidget;
        auto *column = new QVBoxLayout(failed);
        auto *message = new QLabel(kRewardStateUnavailable, failed);
        message->setObjectName(QStringLiteral("lessonRewardsUnavailable"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(message);
        auto *back = new QPushButton(QStringLiteral("Back"), failed);
        // With this page as context the connection ends with it. Without a Navigator above the
        // page, a click does nothing.
        connect(back, &QPushButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->remove(this);
        });
        column->addWidget(back, 0, Qt::AlignHCenter);
        column->addStretch();
        replaceContent(failed);
        co_return;
    }
    // A centre lesson without an assignment is played at the centre, not recorded as home work.
    auto *player = new VaduZizovu(learner, std::nullopt, m_activity.centreId, m_activity.assignmentId.has_value(),
                                  std::nullopt, std::nullopt,
                                  std::nullopt, m_activity.payload, m_activity.assignmentId, true);
    m_player = player;
    replaceContent(player);
}

void ChildLessonLaunch::replaceContent(QWidget *content)
{
    if (QLayoutItem *old = layout()->takeAt(0)) {
        // The widget goes through deleteLater() because it may still be handling an event. The
        // layout item belongs to the caller after takeAt(), so it is deleted here.
        old->widget()->deleteLater();
        delete old;
    }
    layout()->addWidget(new SessionScopedContent(m_revision, content, this));
}

QCoro::Task<> ChildLessonLaunch::prepareRewardAccount(QString learnerId)
{
    // The scope is read before the request and used again for the save, so the snapshot is stored
    // under the scope in which the preparation began.
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    const std::optional<QJsonObject> credential = playerCredential(co_await KestrovaSessionAuth::currentToken());
    if (!scope || !credential)
        throw FormatException(kRewardStateUnavailable);
    ChildRewardsRepository rewards(false);
    QVariantMap document;
    try {
        document = co_await rewards.rewards(learnerId);
    } catch (...) {
        // The repository is closed on both paths, and the error goes on to start(), which shows
        // the notice.
        rewards.close();
        throw;
    }
    rewards.close();
    const RewardAccountSnapshot snapshot =
        RewardAccountSnapshot::fromJson(document, learnerId, credential->value(QStringLiteral("tenantId")).toString());
    // Awaited, so the lesson is not built until the save has finished.
    co_await RewardAccountStore::instance().save(learnerId, *scope, snapshot);
}

QCoro::Task<> ChildLessonLaunch::prepare(QString learnerId)
{
    if (prepareOverride())
        return prepareOverride()(std::move(learnerId));
    return prepareRewardAccount(std::move(learnerId));
}

void ChildLessonLaunch::setPrepareForTesting(Prepare prepare)
{
    prepareOverride() = std::move(prepare);
}
