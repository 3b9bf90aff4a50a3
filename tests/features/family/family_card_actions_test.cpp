/*
 * Runs a FamilyCardActionFlow without a screen against a fake family service and checks the
 * requests it sends, the target it reports and the error it ends with. The flow() helper wraps a
 * fixed child source, and a target the flow reports lands in m_reported. Remembered targets and
 * session scope are static state, so init() and cleanup() clear them around each test; a target
 * left over would let a flow skip the requests being counted. Later tests call FamilyCardTargets
 * directly for its size limit, its matching and its tie to the session, and the last one checks
 * how a path is encoded.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "fake_family_service.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "features/family/presentation/family_card_action_flow.h"
#include "platform/secure_storage.h"
#include "session/kestrova_session_auth.h"
#include "session/session_manager.h"
#include "session/session_runtime.h"

#include "features/family/learning/school_progress_screen.h"
#include "features/family/presentation/family_card_targets.h"
#include "session/session_scope_changes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Has linkPlayers on, the capability without which a family is passed over in
// onlyAFamilyThatCanLinkIsUsed.
FamilySummary linkingFamily(const QString &id)
{
    return FamilySummary::fromJson(QJsonObject{{"id", id}, {"name", "Family"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}});
}

// Equal numbers give equal objects, so a target can be looked up with a freshly built source:
// childSource(1) is kind "student" with slug "child-1".
QJsonObject childSource(int child)
{
    return QJsonObject{{"kind", "student"}, {"slug", QStringLiteral("child-%1").arg(child)}};
}
} // namespace

class FamilyCardActionsTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    QList<FamilyCardTarget> m_reported;

    // Builds a flow whose source is already decided; nullopt plays the part of a child with no
    // source. The returned flow has to outlive the task of its load().
    std::unique_ptr<FamilyCardActionFlow> flow(const QString &destination, std::optional<QJsonObject> source,
                                               std::optional<FamilyCardActionFlow::Intent> intent = std::nullopt)
    {
        FamilyCardActionFlow::Inputs inputs;
        inputs.name = QStringLiteral("Ava");
        inputs.destination = destination;
        // A coroutine lambda keeps its captures in the closure and not in the coroutine frame, so
        // the stored callable must outlive the task it returns.
        inputs.loadSource = [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; };
        inputs.onTarget = [this](const FamilyCardTarget &target) { m_reported.append(target); };
        inputs.intent = intent;
        return std::make_unique<FamilyCardActionFlow>(std::move(inputs));
    }

    // Counts requests to whatever route, so an equal count before and after an action shows that
    // it sent nothing. The refusal rows that expect no request also rely on the sign-in in init()
    // adding none.
    int serviceRequests() { return int(m_service.backend().requests().size()); }

private Q_SLOTS:
    void init()
    {
        // Comes before the sign-in, so that the session is set up with the fake service's origin
        // configured.
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        // Qt Test runs the slots on one object, so m_service still holds the last test's requests
        // and routes. The reset must precede setCapabilities().
        m_service.reset();
        m_service.setCapabilities(QJsonObject{{"familyHub", true}});
        m_manager = signInFamilyTestSession(m_secure);
        FamilyCardTargets::resetForTesting();
        m_reported.clear();
    }

    // Keep this order: the scope and runtime are reset while the manager still exists, and the
    // config override goes last so that the teardown before it runs under the test configuration.
    void cleanup()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    // No family is set up, so the flow has to create one before it can link: one POST to
    // /families, which yields f1, then one POST to that family's players/link with the child's
    // source as its body.
    void withoutAFamilyDevicesCreatesItAndLinks()
    {
        auto devices = flow("devices", childSource(1));
        // The spy is attached before load(), as it records just the signals sent after its
        // creation.
        QSignalSpy navigate(devices.get(), &FamilyCardActionFlow::navigate);
        awaitTask(devices->load());
        QCOMPARE(navigate.count(), 1);
        QCOMPARE(m_service.requestCount("/families", "POST"), 1);
        const QList<FakeRequest> links = m_service.requests("/f1/players/link", "POST");
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().json().toObject(), childSource(1));
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(m_reported.first().family().id, QStringLiteral("f1"));
        QCOMPARE(navigate.first().at(1).toString(), m_reported.first().playerId());

        // A second action on the same child goes straight to its destination.
        const int before = serviceRequests();
        // A different destination on purpose: the target is kept by child, so "school" finds what
        // "devices" linked, still navigates, and reports no second target.
        auto school = flow("school", childSource(1));
        QSignalSpy again(school.get(), &FamilyCardActionFlow::navigate);
        awaitTask(school->load());
        QCOMPARE(again.count(), 1);
        QCOMPARE(serviceRequests(), before);
        QCOMPARE(m_reported.size(), 1);

        // After signing out and in again it links again.
        SessionScopeChanges::sessionChanged(false);
        SessionScopeChanges::sessionChanged(true);
        auto later = flow("school", childSource(1));
        awaitTask(later->load());
        // The service was not reset in between, so 2 is the first action's link plus this one.
        QCOMPARE(m_service.requestCount("/players/link", "POST"), 2);
    }

    void onlyAFamilyThatCanLinkIsUsed()
    {
        // Family fa has no linkPlayers, which leaves fb as the sole candidate.
        m_service.setFamilies({QJsonObject{{"id", "fa"}, {"name", "A"}},
                               QJsonObject{{"id", "fb"}, {"name", "B"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        auto plan = flow("learning-plan", childSource(2));
        QSignalSpy navigate(plan.get(), &FamilyCardActionFlow::navigate);
        awaitTask(plan->load());
        QCOMPARE(navigate.count(), 1);
        // With one usable family there is nothing to choose, so the flow offers no list and links
        // at once.
        QVERIFY(plan->families().isEmpty());
        QCOMPARE(m_service.requestCount("/fb/players/link", "POST"), 1);
        QCOMPARE(m_service.requestCount("/families", "POST"), 0);
    }

    // The anyRequest column separates refusals made from the inputs alone from one made after the
    // service was asked. A personal player and a missing lesson end with no request, while "play"
    // with a lesson intent is refused after at least one.
    void refusalsBeforeAndAfterLinking_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QJsonObject>("source");
        QTest::addColumn<bool>("lessonIntent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("anyRequest");

        QTest::newRow("lesson for a personal player")
            << "lesson" << QJsonObject{{"kind", "personal"}, {"id", "x"}} << true << FamilyCardActionFlow::kLessonNeedsLearner << false;
        QTest::newRow("lesson without a lesson intent")
            << "lesson" << childSource(3) << false << FamilyCardActionFlow::kNoLesson << false;
        QTest::newRow("play with a lesson intent")
            << "play" << childSource(3) << true << FamilyCardActionFlow::kIntentMismatch << true;
    }

    void refusalsBeforeAndAfterLinking()
    {
        QFETCH(QString, destination);
        QFETCH(QJsonObject, source);
        QFETCH(bool, lessonIntent);
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "A"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        auto action = flow(destination, source, FamilyCardActionFlow::Intent{lessonIntent, lessonIntent ? "a1" : ""});
        QSignalSpy navigate(action.get(), &FamilyCardActionFlow::navigate);
        awaitTask(action->load());
        // QTEST compares with the current row's column of the given name, which is why message and
        // anyRequest are not fetched above.
        QTEST(action->error().value_or(QString()), "message");
        QCOMPARE(navigate.count(), 0);
        QTEST(serviceRequests() > 0, "anyRequest");
        // A refusal must also end the busy state, not just set the error.
        QVERIFY(!action->busy());
    }

    void noSourceAndAccountChange()
    {
        auto missing = flow("devices", std::nullopt);
        awaitTask(missing->load());
        QCOMPARE(missing->error().value_or(QString()), FamilyCardActionFlow::kNoSource);

        // Despite its name, failRoute() scripts a good answer here. It is used for the hold, which
        // keeps the load suspended while the session changes.
        m_service.failRoute("/capabilities", FakeReply::json(QJsonObject{{"familyHub", true}}).heldUntilReleased());
        auto held = flow("devices", childSource(4));
        // The task is kept and not awaited yet, since it cannot finish until the held reply is
        // released.
        QCoro::Task<> pending = held->load();
        QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/capabilities") >= 1; }, 10000));
        SessionScopeChanges::sessionChanged(true);
        // The error is there as soon as the session changes, before the reply arrives. The check
        // after the release shows that the late answer neither replaces it nor leads to a link.
        QCOMPARE(held->error().value_or(QString()), FamilyCardActionFlow::kAccountChanged);
        m_service.backend().releaseHeld();
        awaitTask(std::move(pending));
        QCOMPARE(held->error().value_or(QString()), FamilyCardActionFlow::kAccountChanged);
        QCOMPARE(m_service.requestCount("/players/link"), 0);
    }

    void theThirtyFirstChildPushesOutTheFirst()
    {
        // Fills the store to its limit with children 1 to 30, child 1 being the oldest.
        for (int child = 1; child <= 30; ++child)
            FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p%1").arg(child), childSource(child)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        // Remembering a known child again keeps its place.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f2"), QStringLiteral("p1b"), childSource(1)));
        QCOMPARE(FamilyCardTargets::get(childSource(1))->playerId(), QStringLiteral("p1b"));
        // Child 31 would make 31 entries, so the oldest goes. That is still child 1, although it
        // was just updated to p1b and read: neither moves it back in the order, and child 2 stays.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p31"), childSource(31)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        QVERIFY(!FamilyCardTargets::get(childSource(1)));
        QVERIFY(FamilyCardTargets::get(childSource(2)));
        QCOMPARE(FamilyCardTargets::get(childSource(31))->playerId(), QStringLiteral("p31"));
    }

    void aTargetBelongsToItsSession()
    {
        const FamilyCardTarget target(linkingFamily("f1"), "p1", childSource(1));
        FamilyCardTargets::remember(target);
        QVERIFY(target.matches(childSource(1)));
        // The same keys in another order still match, as a QJsonObject compares by content. One
        // extra key is enough to fail, so the whole source has to be equal.
        QVERIFY(target.matches(QJsonObject{{"slug", "child-1"}, {"kind", "student"}}));
        QVERIFY(!target.matches(childSource(2)));
        QVERIFY(!target.matches(QJsonObject{{"kind", "student"}, {"slug", "child-1"}, {"extra", 1}}));

        // Not steady: nothing matches and nothing is remembered.
        SessionScopeChanges::beginCredentialChange();
        QVERIFY(!target.matches(childSource(1)));
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p2", childSource(2)));
        QVERIFY(!FamilyCardTargets::get(childSource(2)));
        // The change has to end before the next remember(), which would otherwise be ignored as p2
        // was.
        SessionScopeChanges::endCredentialChange(CredentialChangeEnd{true, true, false});

        // A new session revision: the old target neither matches nor stays remembered.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p3", childSource(3)));
        // The user is still signed in here, yet the change alone makes earlier targets stale. The
        // size of 0 shows that entries are dropped and not merely hidden from get().
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!target.matches(childSource(1)));
        QVERIFY(!FamilyCardTargets::get(childSource(3)));
        QCOMPARE(FamilyCardTargets::size(), 0);
    }

    // Ids are encoded one by one before they join the path. A slash becomes %2F, a question mark
    // %3F and a hash %23, so an id can neither add a path segment nor start a query or fragment.
    void schoolParentPathEncodesEachId()
    {
        QCOMPARE(schoolParentPath("f1", "p1"), QStringLiteral("/f1/players/p1/school-records-v1"));
        QCOMPARE(schoolParentPath("f/1", "p?#1"), QStringLiteral("/f%2F1/players/p%3F%231/school-records-v1"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source and not
// in a header.
KESTROVA_WIDGET_TEST_MAIN(FamilyCardActionsTest)
#include "family_card_actions_test.moc"
