/*
 * Tests the page between a lesson start answer and the lesson player, which appears once the
 * child's reward account is settled. The account can come with the answer, from the local store or
 * from the fake rewards service, and the request count shows which way was taken. Further cases
 * cover failure and retry, a session that ends or changes midway, unusual learner ids, going back
 * through the navigator, and the hub's way of making the page. The tests share a fake service,
 * database and signed-in session, set up in init and taken down in cleanup once running tasks have
 * ended.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "../family_screen_probe.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/lesson_launch/child_lesson_preparation.h"
#include "features/family/zori_hub/zori_hub_state.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {
// RewardDocs::kLearner.
const QString kChild = QStringLiteral("amy");
// Both texts are written out here, so a change of wording on the page has to be made here too. The
// first goes with a retry button, the second with a way back only.
const QString kRetryText = QStringLiteral("Couldn’t get your lesson ready. Connect and try again. Your progress is safe.");
const QString kChangedText = QStringLiteral("Your player changed. Go back and open your lesson again.");

// A lesson start answer for `learner`; a reward account document when given.
QJsonObject lessonAnswer(const QString &learner, const std::optional<QVariantMap> &account = std::nullopt,
                         const QJsonValue &assignmentId = QStringLiteral("a1"))
{
    // The learner goes into both studentId and the payload's slug, since an answer where they
    // differ is refused. The lesson "l-7" is there to be found again in the player.
    QJsonObject answer{
        {QStringLiteral("activity"),
         QJsonObject{{QStringLiteral("kind"), QStringLiteral("lesson")},
                     {QStringLiteral("studentId"), learner},
                     {QStringLiteral("assignmentId"), assignmentId},
                     {QStringLiteral("centreId"), QStringLiteral("c1")},
                     {QStringLiteral("payload"), QJsonObject{{QStringLiteral("student"), QJsonObject{{QStringLiteral("slug"), learner}}},
                                                             {QStringLiteral("lesson"), QStringLiteral("l-7")}}}}}};
    // Without an account the key is left out altogether, which leaves the page to look in the
    // store or ask the service.
    if (account)
        answer.insert(QStringLiteral("rewardAccount"), QJsonObject::fromVariantMap(*account));
    return answer;
}

// Empty also when the label is gone, as it is once the player has taken over.
QString statusOf(QWidget *page)
{
    auto *label = family_probe::named<QLabel>(page, QStringLiteral("lessonPreparationStatus"));
    return label ? label->text() : QString();
}
} // namespace

class ChildLessonLaunchTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Holds the signed-in session for the length of a test.
    std::unique_ptr<SessionManager> m_manager;

    // Counts by the end of the path alone, whichever learner the request was for.
    int rewardGets()
    {
        int count = 0;
        for (const FakeRequest &request : m_fake.backend().requests())
            count += request.path.endsWith(QLatin1String("/rewards")) ? 1 : 0;
        return count;
    }

    static QString scope() { return *awaitTask(RewardAccountStore::currentScopeKey()); }
    // Two levels have to be told apart: no state at all for this learner, and a state without a
    // snapshot, as markUpgradeRequired leaves it.
    static std::optional<RewardAccountState> stored(const QString &learner = kChild)
    {
        return awaitTask(RewardAccountStore::instance().read(learner, scope()));
    }
    // Has to run before the page opens, so that the preparation finds the account and needs no
    // request.
    static void storeLocally()
    {
        awaitTask(RewardAccountStore::instance().save(
            kChild, scope(), RewardAccountSnapshot::fromJson(RewardDocs::centreLearner().map(), kChild, RewardDocs::kTenant)));
    }

    // The launch page shown, its preparation started.
    static std::unique_ptr<ChildLessonLaunch> open(const QString &learner, const QJsonObject &answer)
    {
        // Takes the revision of this moment, so a session change after this call makes the page
        // outdated.
        auto launch = std::make_unique<ChildLessonLaunch>(SessionScopeChanges::revision(), learner, answer);
        launch->resize(480, 800);
        launch->show();
        return launch;
    }

    static void settled(const ChildLessonLaunch &launch)
    {
        // preparing() is false before the first attempt too, so the attempt count is needed to
        // avoid passing before anything has started.
        QTRY_VERIFY(launch.preparation()->attempt() > 0 && !launch.preparation()->preparing());
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        m_manager = signInCentreTestSession(m_secure);
        m_fake.reset();
        m_fake.setAccount(kChild, RewardDocs::centreLearner().map());
    }

    void cleanup()
    {
        // Held replies go first, as their tasks could not end otherwise and the wait below would
        // run out.
        m_fake.backend().releaseHeld();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    void opensTheLessonOnceTheAccountIsHere_data()
    {
        QTest::addColumn<bool>("inAnswer");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QJsonValue>("assignment");
        // How many reward requests the row may cause: 0 when the account is in the answer or the
        // store, 1 when it has to be fetched.
        QTest::addColumn<int>("requests");
        QTest::newRow("account in the answer") << true << false << QJsonValue(QStringLiteral("a1")) << 0;
        QTest::newRow("verified account cached") << false << true << QJsonValue(QStringLiteral("a1")) << 0;
        QTest::newRow("fetched, no assignment") << false << false << QJsonValue(QJsonValue::Null) << 1;
    }

    void opensTheLessonOnceTheAccountIsHere()
    {
        QFETCH(bool, inAnswer);
        QFETCH(bool, cached);
        QFETCH(QJsonValue, assignment);
        if (cached)
            storeLocally();
        const auto launch = open(kChild, lessonAnswer(kChild, inAnswer ? std::optional(RewardDocs::centreLearner().map())
                                                                         : std::nullopt,
                                                     assignment));
        QTRY_VERIFY(launch->player());
        QFETCH(int, requests);
        QCOMPARE(rewardGets(), requests);
        // Holds for the row with the account in the answer as well, so that account must have been
        // written to the store.
        QVERIFY(stored() && stored()->snapshot);

        auto *player = qobject_cast<VaduZizovu *>(launch->player());
        QVERIFY(player);
        QCOMPARE(player->learner(), kChild);
        QCOMPARE(player->property("franchiseId").toString(), QStringLiteral("c1"));
        // The lesson counts as done at home exactly when there is an assignment: "a1" gives true,
        // null gives false.
        QCOMPARE(player->property("atHome").toBool(), assignment.isString());
        QCOMPARE(player->assignmentId().has_value(), assignment.isString());
        // The payload has to reach the player, here seen by its lesson "l-7".
        QCOMPARE(player->property("lessonOverrides").toMap().value(QStringLiteral("lesson")).toString(), QStringLiteral("l-7"));
    }

    // The column says whether the store already has a state for this learner before a legacy
    // answer arrives.
    void legacyAnswers_data()
    {
        QTest::addColumn<bool>("knownFence");
        QTest::newRow("nothing cached") << false;
        QTest::newRow("a cached state") << true;
    }

    void legacyAnswers()
    {
        QFETCH(bool, knownFence);
        // Leaves a state without an account snapshot, which marks the learner as already moved to
        // the rewards scheme.
        if (knownFence)
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kChild, scope()));
        const QVariantMap legacy{{QStringLiteral("status"), QStringLiteral("legacy")},
                                 {QStringLiteral("requestedStudentId"), kChild}};
        const auto launch = open(kChild, lessonAnswer(kChild, legacy));
        settled(*launch);
        // With nothing stored, a legacy answer opens the lesson without an account. Once a state
        // is known, the same answer is refused, so a learner who has moved can't be taken back to
        // legacy.
        QCOMPARE(bool(launch->player()), !knownFence);
        QCOMPARE(launch->preparation()->failure(), knownFence ? ChildLessonPreparation::kLegacyRefused : QString());
        QCOMPARE(statusOf(launch.get()), knownFence ? kRetryText : QString());
        QCOMPARE(bool(family_probe::named<QPushButton>(launch.get(), QStringLiteral("lessonPreparationRetry"))), knownFence);
        // The legacy answer itself must not be stored: a state is there afterwards only if it was
        // there before.
        QCOMPARE(bool(stored()), knownFence);
        QVERIFY(!stored() || !stored()->snapshot);
        // Neither case asks the service, so the refusal is not followed by a fetch.
        QCOMPARE(rewardGets(), 0);
    }

    void aFailedFetchOffersTryAgain()
    {
        m_fake.failRoute(QStringLiteral("/rewards"), FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Down.")}}, 503));
        const auto launch = open(kChild, lessonAnswer(kChild));
        settled(*launch);
        QCOMPARE(statusOf(launch.get()), kRetryText);
        // A failed fetch may leave a state behind, but never an account.
        QVERIFY(!stored() || !stored()->snapshot);

        m_fake.reset();
        m_fake.setAccount(kChild, RewardDocs::centreLearner().map());
        // Clicked on the same page, which has to start a new attempt and not keep its earlier
        // failure.
        QTest::mouseClick(family_probe::named<QPushButton>(launch.get(), QStringLiteral("lessonPreparationRetry")), Qt::LeftButton);
        QTRY_VERIFY(launch->player());
        QVERIFY(stored()->snapshot);
    }

    void signOutWhileFetchingEndsThePreparation()
    {
        m_fake.failRoute(QStringLiteral("/rewards"), FakeReply::json(QJsonObject::fromVariantMap(RewardDocs::centreLearner().map())).heldUntilReleased());
        const auto launch = open(kChild, lessonAnswer(kChild));
        // Makes sure the sign-out falls between the request and its answer.
        QTRY_COMPARE(m_fake.backend().heldCount(), 1);
        QVERIFY(family_probe::named<QWidget>(launch.get(), QStringLiteral("lessonPreparationRocket")));
        // Presentation is not notified, so the page has to find the change when its preparation
        // goes on after the released reply.
        SessionScopeChanges::beginCredentialChange({.notifyPresentation = false, .signingOut = true});
        m_fake.backend().releaseHeld();
        settled(*launch);
        QVERIFY(!launch->player());
        QCOMPARE(statusOf(launch.get()), kChangedText);
        // Trying again can't help once the player has changed, so the way back is the one button
        // expected.
        QVERIFY(!family_probe::named<QPushButton>(launch.get(), QStringLiteral("lessonPreparationRetry")));
        QVERIFY(family_probe::named<QPushButton>(launch.get(), QStringLiteral("lessonPreparationBack")));
    }

    void aSessionChangeReplacesTheLesson()
    {
        storeLocally();
        const auto launch = open(kChild, lessonAnswer(kChild));
        QTRY_VERIFY(launch->player());
        SessionScopeChanges::sessionChanged(true);
        // Checked without waiting, as the guard and the preparation have to close within the
        // sessionChanged call.
        QVERIFY(launch->guard()->replaced());
        QVERIFY(launch->preparation()->closed());
        // The player may be removed or just hidden. Either way the child no longer sees it.
        QVERIFY(!launch->player() || !launch->player()->isVisible());
    }

    void learnerIdsGoIntoTheRewardsPathAsOneSegment()
    {
        const auto slashed = open(QStringLiteral("a/b"), lessonAnswer(QStringLiteral("a/b")));
        settled(*slashed);
        QCOMPARE(rewardGets(), 1);
        // The raw path shows the encoding: the slash in "a/b" has to be sent as %2F, or it would
        // split the id into two segments. Whether this lesson opens is left unchecked.
        QVERIFY(m_fake.backend().requests().constLast().rawPath.contains("/app/arcade/students/a%2Fb/rewards"));

        const auto dots = open(QStringLiteral(".."), lessonAnswer(QStringLiteral("..")));
        settled(*dots);
        // Still the 1 request from "a/b". Percent-encoding leaves dots as they are, so ".." would
        // point to the parent path and has to be refused before a request is made.
        QCOMPARE(rewardGets(), 1);
        QVERIFY(!dots->player());
        QCOMPARE(statusOf(dots.get()), kRetryText);
    }

    // The navigator holds the launch with the player inside it: the player's own Back leaves the
    // lesson and the launch's push completes, as the navigator's back move does.
    void backLeavesTheLesson_data()
    {
        QTest::addColumn<bool>("playersArrow");
        QTest::newRow("the player's back arrow") << true;
        QTest::newRow("the navigator's back move") << false;
    }

    void backLeavesTheLesson()
    {
        QFETCH(bool, playersArrow);
        storeLocally();
        // Before the navigator: its end completes the push that writes it.
        std::optional<QVariant> result;
        Navigator navigator(RouteTable{});
        navigator.resize(480, 800);
        navigator.show();
        // A plain page goes underneath, so the launch has something to go back to.
        ErrorZone::launch(navigator.push(new QWidget));
        auto *launch = new ChildLessonLaunch(SessionScopeChanges::revision(), kChild, lessonAnswer(kChild));
        // The references are parameters and not captures, because captures live in the lambda
        // object, which is gone after this statement while the coroutine still waits. Parameters
        // are kept in the coroutine's own frame.
        ErrorZone::launch([](Navigator &on, QWidget *page, std::optional<QVariant> &out) -> QCoro::Task<> {
            out = co_await on.push(page);
        }(navigator, launch, result));
        QTRY_VERIFY(launch->player());
        if (playersArrow) {
            QAbstractButton *back = nullptr;
            // The lesson may show its frame or its missing-lesson page, and either back button
            // will do. The assignments run again on each poll, so `back` ends up as the button
            // that was found, within 15 s.
            QTRY_VERIFY_WITH_TIMEOUT((back = family_probe::named<QAbstractButton>(launch, QStringLiteral("frameBack")))
                                         || (back = family_probe::named<QAbstractButton>(launch, QStringLiteral("lessonMissingBack"))),
                                     15000);
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            QVERIFY(navigator.maybePop());
        }
        // Filled once the push completes, which happens when the page has left the navigator.
        QTRY_VERIFY(result.has_value());
        // Both ways back have to give the same result, false.
        QCOMPARE(*result, QVariant(false));
        // Just the plain page from the start is left.
        QCOMPARE(navigator.depth(), 1);
    }

    void theHubsCalendarLessonIsThisPage()
    {
        QVERIFY(ZoriHubState::pageMaker());
        // The hub passes its arguments as a variant map, so the answer goes through a conversion
        // from JSON and back before the page checks it.
        std::unique_ptr<QWidget> page(ZoriHubState::pageMaker()(
            QStringLiteral("/family/lesson-launch"),
            QVariantMap{{QStringLiteral("revision"), SessionScopeChanges::revision()},
                        {QStringLiteral("studentSlug"), kChild},
                        {QStringLiteral("answer"), lessonAnswer(kChild).toVariantMap()}}));
        auto *launch = qobject_cast<ChildLessonLaunch *>(page.get());
        QVERIFY(launch);
        // The assignment survived that conversion, so the page was built from this answer.
        QCOMPARE(launch->activity().assignmentId, std::optional<QString>(QStringLiteral("a1")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ChildLessonLaunchTest)
#include "child_lesson_launch_test.moc"
