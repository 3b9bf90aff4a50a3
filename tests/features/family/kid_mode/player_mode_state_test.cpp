/*
 * Checks how PlayerModeScreenState shows a cached home, fetches a fresh one, reloads it quietly
 * and stops for good after a session change, and how PlayerModeScreen presents that. The tests set
 * the stored copy, the child's credential and the fake service's answer, start the state and then
 * wait on refreshTick(), which goes up when a load ends, whether or not it brought a home. Where
 * the timed reload matters, a ManualClock replaces real time, so reloads come when the test asks
 * for them. The last two tests check KidStuffController and its refusal to read after a session
 * change.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "hostile_answers.h"
#include "manual_clock.h"
#include "player_home_fixture.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "data/database/local_database.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/kid_mode/player_learning_sync.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/family/kid_space/kid_stuff_controller.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The key ends in the player id, so each child has a stored home of their own; p1 is the child
// whose token init() saves.
const QString kKey = QStringLiteral("player_home:t1:p1");

// A home that needs no rewards migration: one GET per load.
QJsonObject homeNamed(const QString &name)
{
    QJsonObject home = FakeFamilyService::player(QStringLiteral("p1"), name);
    home.insert(QStringLiteral("progress"), QJsonObject{{QStringLiteral("source"), QStringLiteral("rewards_account")}});
    return home;
}

// Empty while there is no home, so it can be polled before the first load ends.
QString shownName(const PlayerModeScreenState &state)
{
    return state.home() ? state.home()->value(QStringLiteral("displayName")).toString() : QString();
}
} // namespace

class PlayerModeStateTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Held by pointer because they are built anew in init() and taken down in a set order in
    // cleanup(), which plain members would not allow.
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<DatabaseFixture> m_database;

    void useChildCredential(const QString &playerId)
    {
        awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(playerId)));
    }

    // Writes under the same key that the state uses, so a test can plant a stored home and later
    // see whether it was replaced.
    void cacheHome(const QJsonObject &home)
    {
        Preferences::instance().setString(kKey, QString::fromUtf8(QJsonDocument(home).toJson(QJsonDocument::Compact)));
    }

    // Empty when nothing is stored under the key; tests that follow the result with -> rely on a
    // home being there.
    std::optional<QJsonObject> cachedHome() const { return cachedPlayerHome(kKey); }

    // The home held back by the service for `wait`.
    void holdHome(const QJsonObject &home, std::chrono::milliseconds wait)
    {
        // reset() drops routes set earlier, so it has to come before failRoute(), or the delayed
        // answer would be lost.
        m_service.reset();
        m_service.failRoute(QStringLiteral("/player/home"), std::move(FakeReply::json(home).after(wait)));
    }

    void queueCompletion(const QString &assignmentId, const QString &status)
    {
        queueHomeLessonCompletion(*m_database, assignmentId, status);
    }

    // The service offers the lesson as open and new, with no word of a completion. Whatever a test
    // then sees as pending or completed was added on the device from the outbox.
    static QJsonObject homeWithLesson(const QString &assignmentId)
    {
        QJsonObject home = homeNamed(QStringLiteral("Fresh"));
        home.insert(QStringLiteral("homeLesson"), QJsonObject{{QStringLiteral("assignmentId"), assignmentId},
                                                              {QStringLiteral("available"), true},
                                                              {QStringLiteral("isNew"), true}});
        return home;
    }

    // Without a home or lesson this is an empty object, whose values are undefined. Undefined
    // doesn't equal false, so a missing lesson can't pass a check for false.
    static QJsonObject shownLesson(const PlayerModeScreenState &state)
    {
        return state.home() ? state.home()->value(QStringLiteral("homeLesson")).toObject() : QJsonObject();
    }

    // The tick must match exactly. If a second load ends before the poll sees the first, waiting
    // for 1 fails; a test with loads in quick succession has to listen to the notifier, as
    // pendingCompletionIsSentThenShownCompleted() does.
    void waitForLoad(PlayerModeScreenState &state, int tick)
    {
        QTRY_COMPARE(state.refreshTick().value(), tick);
    }

private Q_SLOTS:
    // The order counts: the config points the app at the fake service before anything asks for it,
    // the database fixture exists before the database is opened, and the child's token is saved
    // after the sign-in so that it is the one in force.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        useChildCredential(QStringLiteral("p1"));
        Preferences::instance().remove(kKey);
        // Set after the service's reset, and the stored copy is removed just before, so a test
        // starts with a fresh home to fetch and none to fall back on.
        m_service.home = homeNamed(QStringLiteral("Fresh"));
    }

    // The static session state is reset as well as the members, because it would otherwise carry
    // over into the next test.
    void cleanup()
    {
        Preferences::instance().remove(kKey);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_database.reset();
        m_config.reset();
    }

    void cachedCopyFirstThenTheFetchedHomeIsStored()
    {
        cacheHome(homeNamed(QStringLiteral("Cached")));
        // The 150 ms delay leaves time to see the cached home before the fetched one takes its
        // place.
        holdHome(homeNamed(QStringLiteral("Fresh")), std::chrono::milliseconds(150));
        PlayerModeScreenState state;
        state.start();
        QTRY_COMPARE(shownName(state), QStringLiteral("Cached"));
        // A cached home counts as offline until a fetch succeeds, even while that fetch is still
        // under way.
        QVERIFY(state.offline());
        QVERIFY(state.loading());
        waitForLoad(state, 1);
        QCOMPARE(shownName(state), QStringLiteral("Fresh"));
        QVERIFY(!state.offline());
        QVERIFY(!state.loading());
        QCOMPARE(cachedHome()->value("displayName").toString(), QStringLiteral("Fresh"));
    }

    // A child's home must not end up with another child when the credential is switched during the
    // fetch.
    void homeFetchedForAnotherCredentialIsNeitherStoredNorShown()
    {
        holdHome(homeNamed(QStringLiteral("Fresh")), std::chrono::milliseconds(200));
        PlayerModeScreenState state;
        state.start();
        // The switch must come after the request went out under p1's credential and before the
        // delayed answer arrives.
        QTRY_COMPARE(m_service.requestCount(QStringLiteral("/player/home")), 1);
        // Another child's credential without a session change.
        const int revision = SessionScopeChanges::revision();
        // Written straight to the secure store, past TokenStore. The unchanged revision shows that
        // no session change was announced, so the state has to notice the different credential
        // itself.
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, FakeFamilyService::childToken(QStringLiteral("p2"))));
        QCOMPARE(SessionScopeChanges::revision(), revision);
        // The load still ends and counts as a tick; its result is dropped. The state isn't ended
        // either, as no session change took place.
        waitForLoad(state, 1);
        QVERIFY(!state.home());
        QVERIFY(!state.loading());
        QVERIFY(!state.ended());
        QVERIFY(!cachedHome());
        // Neither child's key may hold the home: it was fetched for p1, and p2 is the one signed
        // in now.
        QVERIFY(!cachedPlayerHome(QStringLiteral("player_home:t1:p2")));
    }

    void failingQuietReloadKeepsTheShownHome()
    {
        ManualClock clock;
        PlayerModeScreenState::Hooks hooks;
        hooks.timers = &clock;
        PlayerModeScreenState state(std::nullopt, hooks);
        state.start();
        waitForLoad(state, 1);
        QCOMPARE(shownName(state), QStringLiteral("Fresh"));
        // The cache now differs from what is shown: a quiet reload must not swap it in.
        cacheHome(homeNamed(QStringLiteral("Cached")));
        m_service.failRoute(QStringLiteral("/player/home"), FakeReply::empty(503));
        // One full interval sets off one quiet reload, which meets the 503. Had the reload gone
        // through the cache as a first load does, the name would now be "Cached".
        clock.advance(PlayerModeScreenState::kRefreshInterval);
        // A failed reload raises the tick too, so the test can wait for its end.
        waitForLoad(state, 2);
        QCOMPARE(shownName(state), QStringLiteral("Fresh"));
        QVERIFY(state.offline());
        QVERIFY(!state.refreshing());
    }

    // Only a whole home replaces the stored one; anything else is read as no answer.
    void hostileHomeKeepsTheStoredOne_data()
    {
        QJsonObject wrong = homeNamed(QStringLiteral("Fresh"));
        // A number where the player id should be a string. The rest of the home is well formed, so
        // it has to be turned down for this field alone.
        wrong.insert(QStringLiteral("playerId"), 5);
        addHostileAnswerRows(homeNamed(QStringLiteral("Fresh")), wrong);
    }

    void hostileHomeKeepsTheStoredOne()
    {
        QFETCH(HostileAnswer, hostile);
        const FakeReply &reply = hostile.reply;
        cacheHome(homeNamed(QStringLiteral("Cached")));
        m_service.failRoute(QStringLiteral("/player/home"), reply);
        PlayerModeScreenState state;
        state.start();
        waitForLoad(state, 1);
        // The stored home is shown and marked offline, just as when the service can't be reached.
        QCOMPARE(shownName(state), QStringLiteral("Cached"));
        QVERIFY(state.offline());
        QCOMPARE(cachedHome()->value("displayName").toString(), QStringLiteral("Cached"));
        // An answer that was turned down must not set off the rewards request that a home can lead
        // to.
        QCOMPARE(m_service.requestCount(QStringLiteral("/home-rewards-v1")), 0);
    }

    // Each row sets one blocker, so a reload that comes too early points to the condition that
    // wasn't honoured.
    void quietReloadWaitsUntilIdleAndOnTop_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("page above the home") << QStringLiteral("covered");
        QTest::newRow("application paused") << QStringLiteral("paused");
        QTest::newRow("busy") << QStringLiteral("busy");
    }
    void quietReloadWaitsUntilIdleAndOnTop()
    {
        QFETCH(QString, blocker);
        ManualClock clock;
        bool onTop = true;
        PlayerModeScreenState::Hooks hooks;
        hooks.timers = &clock;
        // Reads the local by reference, so the test can cover and uncover the home without a real
        // navigator.
        hooks.onTop = [&onTop] { return onTop; };
        PlayerModeScreenState state(std::nullopt, hooks);
        state.start();
        waitForLoad(state, 1);
        if (blocker == QLatin1String("covered"))
            onTop = false;
        else if (blocker == QLatin1String("paused"))
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        else
            state.setBusy(true);
        // Sets off two triggers while the home is blocked, the timer and a change in the lesson
        // outbox. Neither may send a request, so the count stays at the 1 of the first load.
        clock.advance(PlayerModeScreenState::kRefreshInterval);
        Q_EMIT NodeSyncService::instance().lessonChanges().changed(1);
        QCoreApplication::processEvents();
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 1);
        QVERIFY(!state.refreshing());

        // Lifts the blockers whatever the row, so the resume signal below finds the home idle and
        // on top.
        onTop = true;
        state.setBusy(false);
        // Resuming is itself a trigger.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        waitForLoad(state, 2);
        // The triggers missed while blocked aren't made up for one by one: the total is 2, the
        // first load and a single reload, not 3 or 4.
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 2);
    }

    void sessionChangeEndsTheHomeForGood()
    {
        ManualClock clock;
        PlayerModeScreenState::Hooks hooks;
        hooks.timers = &clock;
        PlayerModeScreenState state(std::nullopt, hooks);
        state.start();
        waitForLoad(state, 1);
        // The checks that follow don't poll, so the state has to drop the home and close its api
        // within this call.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(state.ended());
        QVERIFY(!state.home());
        QVERIFY(state.api().isClosed());
        // Neither two intervals nor a resume may bring the home back: the request count stays at
        // 1.
        clock.advance(PlayerModeScreenState::kRefreshInterval * 2);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCoreApplication::processEvents();
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 1);
        QVERIFY(!state.home());
    }

    // The uploader is tied to one arcade id and one session, and has to be destroyed when either
    // changes, so that one child's results aren't sent under another.
    void learningUploaderFollowsTheArcadeIdAndTheSession()
    {
        ManualClock clock;
        PlayerModeScreenState::Hooks hooks;
        hooks.timers = &clock;
        QJsonObject home = homeNamed(QStringLiteral("Fresh"));
        home.insert(QStringLiteral("arcadeId"), QStringLiteral("ama-1"));
        m_service.home = home;
        // The service knows both learners, so the uploader can work before and after the id
        // changes.
        m_service.learner = FakeFamilyService::learnerAnswer({QStringLiteral("ama-1"), QStringLiteral("ama-2")});
        PlayerModeScreenState state(std::nullopt, hooks);
        state.start();
        waitForLoad(state, 1);
        QTRY_VERIFY(state.learningSync());
        // A QPointer turns null when its object is deleted, so the later check shows that the old
        // uploader is gone and not merely replaced.
        const QPointer<PlayerLearningSync> first = state.learningSync();
        QCOMPARE(first->arcadeId(), QStringLiteral("ama-1"));

        // The same id keeps its uploader; a new id replaces it.
        awaitTask(state.load(false));
        QCOMPARE(state.learningSync(), first.data());
        home.insert(QStringLiteral("arcadeId"), QStringLiteral("ama-2"));
        m_service.home = home;
        awaitTask(state.load(false));
        QTRY_VERIFY(state.learningSync() && state.learningSync()->arcadeId() == QStringLiteral("ama-2"));
        QVERIFY(!first);
        // Lets the new uploader finish its first exchange, so that a late request of that kind
        // can't move the counts taken below.
        QTRY_VERIFY(!state.learningSync()->inFlight());

        // After a session change nothing is uploaded any more.
        const QPointer<PlayerLearningSync> second = state.learningSync();
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!state.learningSync());
        QVERIFY(!second);
        const int posts = m_service.requestCount(QStringLiteral("/player/learning/results"));
        const int reads = m_service.requestCount(QStringLiteral("/player/learning"));
        // Tries both ways to wake the uploader, a change in the arcade's learning for its own id
        // and the passing of two intervals.
        Q_EMIT ArcadeLearningChanges::instance().changed(QStringLiteral("ama-2"));
        clock.advance(PlayerLearningSync::kInterval * 2);
        QCoreApplication::processEvents();
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/learning/results")), posts);
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/learning")), reads);
    }

    // A token that isn't a child's ends the home before any request, so a grown-up's or broken
    // credential never fetches it.
    void withoutChildCredentialTheHomeEnds()
    {
        awaitTask(TokenStore().saveToken(QStringLiteral("not-a-child-token")));
        PlayerModeScreenState state;
        state.start();
        QTRY_VERIFY(state.ended());
        QVERIFY(!state.loading());
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 0);
    }

    void intentOpensOnceAfterTheFirstLoad()
    {
        ManualClock clock;
        QList<ChildLearningDestination> opened;
        PlayerModeScreenState::Hooks hooks;
        hooks.timers = &clock;
        // Records the destinations in place of opening pages, so an intent opened twice would show
        // up as a second entry.
        hooks.openIntent = [&opened](const ChildLearningIntent &intent) { opened << intent.destination; };
        ChildLearningIntent intent;
        intent.destination = ChildLearningDestination::store;
        PlayerModeScreenState state(intent, hooks);
        state.start();
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst(), ChildLearningDestination::store);
        clock.advance(PlayerModeScreenState::kRefreshInterval);
        // The second load must really have ended before the count is checked again, or a repeated
        // opening could go unseen.
        waitForLoad(state, 2);
        QCoreApplication::processEvents();
        QCOMPARE(opened.size(), 1);
    }

    void disposingDuringAHeldLoadChangesNothing()
    {
        holdHome(homeNamed(QStringLiteral("Fresh")), std::chrono::milliseconds(150));
        PlayerModeScreenState state;
        QSignalSpy changed(&state, &PlayerModeScreenState::changed);
        // Calls load() and keeps the task, so the test can dispose of the state in mid-load and
        // still wait for the load to run to its end.
        QCoro::Task<> load = state.load();
        QTRY_COMPARE(m_service.requestCount(QStringLiteral("/player/home")), 1);
        state.dispose();
        awaitTask(std::move(load));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!state.home());
        // Still loading: a disposed state is left as it was, so the late answer changes no flag,
        // tick, home or stored copy and sends no signal.
        QVERIFY(state.loading());
        QCOMPARE(state.refreshTick().value(), 0);
        QVERIFY(!cachedHome());
    }

    void pendingCompletionIsSentThenShownCompleted()
    {
        m_service.home = homeWithLesson(QStringLiteral("as1"));
        queueCompletion(QStringLiteral("as1"), QStringLiteral("pending"));
        // Gives the completion an answer that counts as accepted, so the retry can succeed and be
        // followed by a reload.
        m_service.failRoute(QStringLiteral("/catchup-assignments/as1/completed"), FakeReply::json(QJsonObject{}));
        PlayerModeScreenState state;
        QJsonObject firstLesson;
        std::optional<QJsonObject> firstCached;
        // The loads follow each other closely, so polling for tick 1 could miss it. The lesson and
        // the stored copy are taken inside the signal, at the moment the first load ends.
        connect(&state.refreshTick(), &IntNotifier::changed, this, [&](int tick) {
            if (tick == 1) {
                firstLesson = shownLesson(state);
                firstCached = cachedHome();
            }
        });
        state.start();
        // The first load shows the completion still waiting in the outbox, and caches it so.
        waitForLoad(state, 2);
        // The service said available was true. The row in the outbox turns that to false and adds
        // the pending mark, so the child isn't offered a lesson already done.
        QCOMPARE(firstLesson.value("submissionPending"), QJsonValue(true));
        QCOMPARE(firstLesson.value("completed"), QJsonValue(false));
        QCOMPARE(firstLesson.value("available"), QJsonValue(false));
        QCOMPARE(firstCached->value("homeLesson").toObject().value("submissionPending"), QJsonValue(true));
        // The retry sent it; the reload that followed shows it completed.
        QCOMPARE(m_service.requestCount(QStringLiteral("/catchup-assignments/as1/completed"), "POST"), 1);
        // The service's home never changed in this test, so "completed" comes from the completion
        // that was sent and not from the fetched answer.
        QCOMPARE(shownLesson(state).value("completed"), QJsonValue(true));
        QCOMPARE(shownLesson(state).value("submissionPending"), QJsonValue(false));
        QTRY_VERIFY(!state.retryingSubmission());
    }

    void fallbackViewAndTheBackMove()
    {
        // No routes are needed, as the page is put on the navigator directly.
        Navigator navigator(RouteTable{});
        navigator.resize(800, 600);
        auto *home = new PlayerModeScreen();
        navigator.replaceAll(home);
        navigator.show();
        QTRY_VERIFY(!home->state().loading());
        auto *title = home->findChild<QLabel *>(QStringLiteral("playerHomeTitle"));
        auto *refresh = home->findChild<QPushButton *>(QStringLiteral("playerHomeRefresh"));
        // A loaded home shows the simple view; the fallback keeps its refresh ready.
        QTRY_VERIFY(home->showsSimpleView());
        // The simple view covers this button, so isVisible() would be false here. isHidden() tells
        // whether the button itself was hidden.
        QVERIFY(!refresh->isHidden());
        QVERIFY(refresh->isEnabled());
        QVERIFY(Navigator::blocksBack(home));
        // The child can't leave the home by going back: the pop is refused and the same page stays
        // on top.
        QVERIFY(!navigator.maybePop());
        QCOMPARE(navigator.topPage(), home);

        SessionScopeChanges::sessionChanged(true);
        // Checked without polling, so the screen has to switch to the fallback within the session
        // change. The refresh button goes too, because an ended home doesn't load again.
        QCOMPARE(title->text(), QStringLiteral("Let’s connect again"));
        QVERIFY(title->isVisible());
        QVERIFY(!home->showsSimpleView());
        QVERIFY(!refresh->isVisible());
    }

    // With nothing stored and the connection dropped there is no home to show. The title differs
    // from the one after a session change, since here a retry can still help.
    void noHomeYetAsksToConnect()
    {
        m_service.failRoute(QStringLiteral("/player/home"), FakeReply::dropped());
        Navigator navigator(RouteTable{});
        auto *home = new PlayerModeScreen();
        navigator.replaceAll(home);
        navigator.show();
        QTRY_VERIFY(!home->state().loading());
        QVERIFY(home->state().offline());
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("playerHomeTitle"))->text(),
                 QStringLiteral("Let’s get your adventure ready"));
        // The reset takes away the dropped route, and the home is set again after it, as in
        // init(), before the click asks for it.
        m_service.reset();
        m_service.home = homeNamed(QStringLiteral("Fresh"));
        QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("playerHomeRefresh")), Qt::LeftButton);
        QTRY_COMPARE(shownName(home->state()), QStringLiteral("Fresh"));
    }

    // Without a second argument there is no appearance controller. A guest journal to which this
    // test wrote nothing still counts as a reading and not as a failure.
    void stuffControllerReadsTheArcadeJournal()
    {
        KidStuffController stuff(QStringLiteral("arcade_guest"), std::nullopt);
        QVERIFY(!stuff.appearance());
        awaitTask(stuff.refresh());
        QVERIFY(!stuff.refreshing());
        QVERIFY(stuff.arcade().has_value());
        QVERIFY(!stuff.arcadeFailed());
    }

    void stuffControllerRefusesAfterASessionChange()
    {
        // The second argument brings an appearance controller into being, which the session change
        // has to invalidate along with the rest.
        KidStuffController stuff(QStringLiteral("arcade_guest"), QStringLiteral("home_") + QString(64, QLatin1Char('a')));
        QVERIFY(stuff.appearance());
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!stuff.current());
        // Created after the session change, so it counts signals of the refresh alone. A refused
        // refresh has to end silently, with no journal read and no refreshing flag left set.
        QSignalSpy changed(&stuff, &KidStuffController::changed);
        awaitTask(stuff.refresh());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!stuff.refreshing());
        QVERIFY(!stuff.arcade());
        QVERIFY(stuff.appearance()->isInvalid());
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerModeStateTest)
#include "player_mode_state_test.moc"
