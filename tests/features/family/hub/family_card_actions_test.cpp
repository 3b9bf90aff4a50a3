/*
 * Takes a child's card action from a tap to its destination against a fake family service. A flow
 * loads the child's source, finds or creates a family that can link, links the child and then
 * announces where to go. The tests run the bare flow, the store of remembered targets, and finally
 * the screen and tiles inside a real Navigator. Remembered targets, hooks and session state
 * outlive any single flow, so init and cleanup put them back around each test. Replies and page
 * changes arrive through the event loop, hence the bounded spins before many checks.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "features/family/learning_plan/parent_learning_plan.h"
#include "features/family/hub/family_card_action_flow.h"
#include "features/family/hub/family_card_action_screen.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"

#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "features/family/hub/family_card_targets.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {
// The linkPlayers capability is what makes a family usable here; a family that lacks the field is
// passed over, as onlyAFamilyThatCanLinkIsUsed checks.
FamilySummary linkingFamily(const QString &id)
{
    return FamilySummary::fromJson(QJsonObject{{"id", id}, {"name", "Family"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}});
}

// The number makes the child distinct: 1 gives {"kind": "student", "slug": "child-1"}. Two calls
// with the same number give equal objects, which is how a later action finds the target remembered
// for that child.
QJsonObject childSource(int child)
{
    return QJsonObject{{"kind", "student"}, {"slug", QStringLiteral("child-%1").arg(child)}};
}
} // namespace

// Qt Test runs init and cleanup on this one object around each test function and each data row, so
// a field keeps its content from one test to the next unless one of the two clears it.
class FamilyCardActionsTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Built from m_service and m_secure, so it is declared after them and would be destroyed
    // before them.
    std::unique_ptr<FamilyTestSession> m_session;
    // Targets passed to onTarget, in order. A flow that reuses a remembered target adds nothing
    // here, so the size tells a fresh link from a reuse.
    QList<FamilyCardTarget> m_reported;

    // Makes a flow with no screen or navigator around it. It is returned before load() runs, so a
    // test can attach its QSignalSpy first and not miss the navigate signal. A source of nullopt
    // makes load() end with kNoSource.
    std::unique_ptr<FamilyCardActionFlow> flow(const QString &destination, std::optional<QJsonObject> source,
                                               std::optional<ChildLearningIntent> intent = std::nullopt)
    {
        FamilyCardActionFlow::Inputs inputs;
        inputs.name = QStringLiteral("Ava");
        inputs.destination = destination;
        // The source is captured by value because the flow calls the loader after this function
        // has returned; a reference to the parameter would dangle by then.
        inputs.loadSource = [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; };
        inputs.onTarget = [this](const FamilyCardTarget &target) { m_reported.append(target); };
        inputs.intent = intent;
        return std::make_unique<FamilyCardActionFlow>(std::move(inputs));
    }

    // Counts requests to any route. Taking it before and after a step shows whether the step was
    // served from a remembered target without asking the service.
    int serviceRequests() { return int(m_service.backend().requests().size()); }

    // The arguments of one startSharedPhone call, kept so a test can compare a first start with a
    // repeated one.
    struct KidStart
    {
        QString familyId;
        QString playerId;
        std::optional<ChildLearningIntent> intent;
        QString name;
    };
    QList<KidStart> m_kidStarts;
    QList<FamilyCardPageRequest> m_pages;
    // Stays null in tests that run only the flow. showHome must come before pushScreen or topName,
    // since both use it without a check.
    std::unique_ptr<Navigator> m_navigator;

    // Starts a new navigator with home as its only page, so the depth is 1 and a pushed card
    // action makes it 2. The navigator is shown at a fixed size so that tiles are laid out and can
    // take simulated clicks.
    QWidget *showHome(QWidget *home = nullptr)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        if (!home)
            home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        m_navigator->replaceAll(home);
        m_navigator->resize(1000, 900);
        m_navigator->show();
        return home;
    }

    // Returns a QPointer because the navigator may replace or pop the screen and delete it; the
    // spins therefore test the pointer before using it. No onTarget is set, so m_reported stays
    // empty in tests that use the screen.
    QPointer<FamilyCardActionScreen> pushScreen(const QString &destination, std::optional<QJsonObject> source,
                                                std::optional<ChildLearningIntent> intent = std::nullopt)
    {
        FamilyCardActionFlow::Inputs inputs;
        inputs.name = QStringLiteral("Ava");
        inputs.destination = destination;
        inputs.loadSource = [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; };
        inputs.intent = intent;
        QPointer<FamilyCardActionScreen> screen = new FamilyCardActionScreen(std::move(inputs));
        // Launched and not awaited, so the test goes on while the page is open.
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

    // Finds a button by its text or, for tiles that draw their own label, by its accessible name.
    // isVisibleTo(root) skips parts hidden inside root but still works when root itself is covered
    // by another page.
    static QAbstractButton *buttonIn(const QWidget *root, const QString &text)
    {
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(root) && (button->text() == text || button->accessibleName() == text))
                return button;
        return nullptr;
    }

    // Needs the whole label text to match, then falls back to the buttons. A negative check
    // therefore rules out both a label and a button with that text.
    static bool showsText(const QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && label->text() == text)
                return true;
        return buttonIn(root, text) != nullptr;
    }

    QString topName() const { return m_navigator->topPage() ? m_navigator->topPage()->objectName() : QString(); }

Q_SIGNALS:
    // One emission resumes every start that is waiting at that moment, and each of them then
    // returns without having entered Kid Mode.
    void kidModeEnded();

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        FamilyCardTargets::resetForTesting();
        m_reported.clear();
        m_kidStarts.clear();
        m_pages.clear();
        // Stands in for the real start. It notes the arguments and then stays suspended, which
        // keeps the screen in its opening state for as long as a test needs to look at it.
        FamilyCardActionHooks::instance().startSharedPhone = [this](QWidget *, QString familyId, QString playerId,
                                                                    std::optional<ChildLearningIntent> intent,
                                                                    QString name) -> QCoro::Task<> {
            m_kidStarts.append(KidStart{familyId, playerId, intent, name});
            // Held until the test lets the start end without entering Kid Mode.
            co_await qCoro(this, &FamilyCardActionsTest::kidModeEnded);
        };
        // Names each page after its action, so "devices" gives "devices-page". Tests wait for that
        // name through topName.
        FamilyCardActionHooks::instance().replacementPage = [this](const FamilyCardPageRequest &request) {
            m_pages.append(request);
            auto *page = new QWidget;
            page->setObjectName(request.action + QStringLiteral("-page"));
            return page;
        };
    }

    // The pages go first, while the session and hooks they work with still exist. Assigning
    // default hooks then drops the lambdas that captured this object, and the session is ended
    // last.
    void cleanup()
    {
        m_navigator.reset();
        FamilyCardActionHooks::instance() = FamilyCardActionHooks();
        m_session.reset();
    }

    // The service starts without a family here, so the first load has to create one and then link
    // the child to it.
    void withoutAFamilyDevicesCreatesItAndLinks()
    {
        auto devices = flow("devices", childSource(1));
        QSignalSpy navigate(devices.get(), &FamilyCardActionFlow::navigate);
        awaitTask(devices->load());
        QCOMPARE(navigate.count(), 1);
        QCOMPARE(m_service.requestCount("/families", "POST"), 1);
        const QList<FakeRequest> links = m_service.requests("/f1/players/link", "POST");
        QCOMPARE(links.size(), 1);
        // The link request carries the child's source unchanged as its body.
        QCOMPARE(links.first().json().toObject(), childSource(1));
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(m_reported.first().family().id, QStringLiteral("f1"));
        // The second argument of navigate is the player id, and it has to be the one that onTarget
        // received.
        QCOMPARE(navigate.first().at(1).toString(), m_reported.first().playerId());

        // A second action on the same child goes straight to its destination.
        const int before = serviceRequests();
        // childSource(1) is built anew, so the remembered target is found by the content of the
        // source and not by object identity. The destination differs from the first flow, which
        // shows that one target serves several actions.
        auto school = flow("login", childSource(1));
        QSignalSpy again(school.get(), &FamilyCardActionFlow::navigate);
        awaitTask(school->load());
        QCOMPARE(again.count(), 1);
        QCOMPARE(serviceRequests(), before);
        // Still one entry: a reused target is not reported a second time.
        QCOMPARE(m_reported.size(), 1);

        // After signing out and in again it links again.
        SessionScopeChanges::sessionChanged(false);
        SessionScopeChanges::sessionChanged(true);
        auto later = flow("school", childSource(1));
        awaitTask(later->load());
        // The count covers the whole test: one link from the devices flow and one from this flow,
        // whose target was lost with the old session.
        QCOMPARE(m_service.requestCount("/players/link", "POST"), 2);
    }

    void onlyAFamilyThatCanLinkIsUsed()
    {
        // Family "fa" has no capabilities object at all, which counts as not being able to link.
        m_service.setFamilies({QJsonObject{{"id", "fa"}, {"name", "A"}},
                               QJsonObject{{"id", "fb"}, {"name", "B"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        auto plan = flow("learning-plan", childSource(2));
        QSignalSpy navigate(plan.get(), &FamilyCardActionFlow::navigate);
        awaitTask(plan->load());
        QCOMPARE(navigate.count(), 1);
        // With a single usable family there is nothing to choose, so no list is offered and the
        // flow goes straight on to link with "fb".
        QVERIFY(plan->families().isEmpty());
        QCOMPARE(m_service.requestCount("/fb/players/link", "POST"), 1);
        QCOMPARE(m_service.requestCount("/families", "POST"), 0);
    }

    // The anyRequest column separates refusals decided from the inputs alone, before the service
    // is asked, from the one that comes only after requests have been made.
    void refusalsBeforeAndAfterLinking_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QJsonObject>("source");
        QTest::addColumn<bool>("lessonIntent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("anyRequest");

        // The intent is a valid lesson here, so the refusal comes from the kind of player in the
        // source.
        QTest::newRow("lesson for a personal player")
            << "lesson" << QJsonObject{{"kind", "personal"}, {"id", "x"}} << true << FamilyCardActionFlow::kLessonNeedsLearner << false;
        QTest::newRow("lesson without a lesson intent")
            << "lesson" << childSource(3) << false << FamilyCardActionFlow::kNoLesson << false;
        // The source is acceptable and the destination is known, so the flow contacts the service
        // before it finds that a lesson intent does not fit "play".
        QTest::newRow("play with a lesson intent")
            << "play" << childSource(3) << true << FamilyCardActionFlow::kIntentMismatch << true;
    }

    void refusalsBeforeAndAfterLinking()
    {
        QFETCH(QString, destination);
        QFETCH(QJsonObject, source);
        QFETCH(bool, lessonIntent);
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "A"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        // Always passed to the flow. In the row without a lesson intent it is a default intent,
        // not an absent one, so the flow has to look inside it.
        ChildLearningIntent intent;
        if (lessonIntent)
        {
            intent.destination = ChildLearningDestination::lesson;
            intent.assignmentId = QStringLiteral("a1");
        }
        auto action = flow(destination, source, intent);
        QSignalSpy navigate(action.get(), &FamilyCardActionFlow::navigate);
        awaitTask(action->load());
        // QTEST compares with the named column of the current row. A missing error becomes an
        // empty string, so it shows up as a mismatch with the expected message.
        QTEST(action->error().value_or(QString()), "message");
        QCOMPARE(navigate.count(), 0);
        // Two rows expect no request at all, which works only while the set-up in init leaves
        // nothing in the request log.
        QTEST(serviceRequests() > 0, "anyRequest");
        // A refusal must also end the busy state, or a screen on this flow would go on waiting.
        QVERIFY(!action->busy());
    }

    void noSourceAndAccountChange()
    {
        auto missing = flow("devices", std::nullopt);
        awaitTask(missing->load());
        QCOMPARE(missing->error().value_or(QString()), FamilyCardActionFlow::kNoSource);

        // The reply itself is an ordinary positive answer. It is only held back, so that the
        // account can change while the load is waiting for it.
        m_service.failRoute("/capabilities", FakeReply::json(QJsonObject{{"familyHub", true}}).heldUntilReleased());
        auto held = flow("devices", childSource(4));
        QCoro::Task<> pending = held->load();
        // Waits until the request has reached the service. Changing the session earlier would test
        // a load that had not yet got this far.
        QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/capabilities") >= 1; }, 10000));
        SessionScopeChanges::sessionChanged(true);
        // The error is set while the reply is still held, so the flow reacts to the change itself
        // and not to the next answer.
        QCOMPARE(held->error().value_or(QString()), FamilyCardActionFlow::kAccountChanged);
        m_service.backend().releaseHeld();
        // The load is run to its end before the flow goes out of scope, because the coroutine
        // still has work to do on it.
        awaitTask(std::move(pending));
        // The late reply neither replaces the error nor lets the load continue, which is why no
        // link request follows.
        QCOMPARE(held->error().value_or(QString()), FamilyCardActionFlow::kAccountChanged);
        QCOMPARE(m_service.requestCount("/players/link"), 0);
    }

    void theThirtyFirstChildPushesOutTheFirst()
    {
        // Fills the store to its limit of 30, in the order child 1 to child 30.
        for (int child = 1; child <= 30; ++child)
            FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p%1").arg(child), childSource(child)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        // Remembering a known child again keeps its place.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f2"), QStringLiteral("p1b"), childSource(1)));
        // The entry was updated in place: the player id is now p1b, not the p1 stored in the loop.
        QCOMPARE(FamilyCardTargets::get(childSource(1))->playerId(), QStringLiteral("p1b"));
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p31"), childSource(31)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        // Child 1 leaves although it was remembered again just before, so age counts from the
        // first time a child was added. If the update had moved it to the end, child 2 would have
        // been dropped instead.
        QVERIFY(!FamilyCardTargets::get(childSource(1)));
        QVERIFY(FamilyCardTargets::get(childSource(2)));
        QCOMPARE(FamilyCardTargets::get(childSource(31))->playerId(), QStringLiteral("p31"));
    }

    // Uses a target held by the test as well as the store, because both must give up a target once
    // its session is over.
    void aTargetBelongsToItsSession()
    {
        const FamilyCardTarget target(linkingFamily("f1"), "p1", childSource(1));
        FamilyCardTargets::remember(target);
        QVERIFY(target.matches(childSource(1)));
        // QJsonObject ignores the order in which keys were inserted, so this is the same source.
        QVERIFY(target.matches(QJsonObject{{"slug", "child-1"}, {"kind", "student"}}));
        QVERIFY(!target.matches(childSource(2)));
        // The whole object is compared, so one additional field makes it another source even with
        // the same kind and slug.
        QVERIFY(!target.matches(QJsonObject{{"kind", "student"}, {"slug", "child-1"}, {"extra", 1}}));

        // Not steady: nothing matches and nothing is remembered.
        SessionScopeChanges::beginCredentialChange();
        // The same call succeeded a few lines above; only the open credential change makes the
        // difference.
        QVERIFY(!target.matches(childSource(1)));
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p2", childSource(2)));
        QVERIFY(!FamilyCardTargets::get(childSource(2)));
        // Ends the change begun above. Left open, it would keep the session unsettled, and the
        // next remember would be refused too.
        SessionScopeChanges::endCredentialChange(CredentialChangeEnd{true, true, false});

        // A new session revision: the old target neither matches nor stays remembered.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p3", childSource(3)));
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!target.matches(childSource(1)));
        QVERIFY(!FamilyCardTargets::get(childSource(3)));
        // The store is emptied, not merely hidden from lookups, so entries of an old session do
        // not use up its 30 places.
        QCOMPARE(FamilyCardTargets::size(), 0);
    }

    void theDevicesPageReplacesTheScreenAndKeepsTheTarget()
    {
        auto *tiles = new FamilyCardActions(QStringLiteral("Ava"), []() -> QCoro::Task<std::optional<QJsonObject>> {
            co_return childSource(5);
        });
        // The tiles are the home page, so they outlive the pages opened from them and can keep the
        // target for the next tap.
        QWidget *home = showHome(tiles);
        QAbstractButton *devices = home->findChild<QAbstractButton *>(QStringLiteral("player-team-devices"));
        QAbstractButton *login = home->findChild<QAbstractButton *>(QStringLiteral("player-team-login"));
        QVERIFY(devices && login);

        // A quick second tap on another tile opens nothing more.
        QTest::mouseClick(devices, Qt::LeftButton);
        // Both checks run before the event loop turns: the click itself must mark the tiles as
        // opening and disable the others. A later update would leave time for a second tap.
        QVERIFY(tiles->opening());
        QVERIFY(!login->isEnabled());
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return topName() == QStringLiteral("devices-page"); }, 10000));
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(m_pages.first().action, QStringLiteral("devices"));
        QCOMPARE(m_pages.first().family.id, QStringLiteral("f1"));
        QCOMPARE(m_pages.first().name, QStringLiteral("Ava"));
        QCOMPARE(m_pages.first().source, childSource(5));
        // The route name shows that the page came in as a replacement for the card action and was
        // not pushed on top of it.
        QCOMPARE(m_navigator->topSettings().name, FamilyCardActionScreen::kReplacementRoute);
        // Home and the devices page: back from the devices page does not return to the card action.
        QCOMPARE(m_navigator->depth(), 2);
        // The page can be on top before the tiles have finished their own part, so the end of
        // opening is waited for separately.
        QVERIFY(detail::spinUntil([tiles] { return !tiles->opening(); }, 10000));
        QVERIFY(tiles->target());
        // The target handed back to the tiles belongs to the same player that the page was opened
        // for.
        QCOMPARE(tiles->target()->playerId(), m_pages.first().playerId);
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), home);
        QVERIFY(login->isEnabled());
        QVERIFY(!showsText(home, QStringLiteral("Opening…")));

        // The held target: "login" opens at once, without a request.
        const int before = serviceRequests();
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return topName() == QStringLiteral("login-page"); }, 10000));
        QCOMPARE(serviceRequests(), before);
        // The same player id without a new request means the tiles used their held target and did
        // not link again.
        QCOMPARE(m_pages.last().playerId, m_pages.first().playerId);
        QVERIFY(m_navigator->maybePop());

        // A new session revision drops it; a tap while the session is not settled does nothing.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!tiles->target());
        SessionScopeChanges::beginCredentialChange();
        QTest::mouseClick(devices, Qt::LeftButton);
        // The tap is dropped, not queued: nothing is opening and home is still the only page.
        QVERIFY(!tiles->opening());
        QCOMPARE(m_navigator->depth(), 1);
        SessionScopeChanges::endCredentialChange(CredentialChangeEnd{true, true, false});
    }

    // These three destinations show their page inside the card action's own screen instead of
    // replacing it.
    void anInlineDestinationShowsInPlace_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("school") << "school";
        QTest::newRow("learning plan") << "learning-plan";
        QTest::newRow("insights") << "insights";
    }

    void anInlineDestinationShowsInPlace()
    {
        QFETCH(QString, destination);
        QWidget *home = showHome();
        QPointer<FamilyCardActionScreen> screen = pushScreen(destination, childSource(6));
        QVERIFY(detail::spinUntil([screen] { return screen && screen->inlinePage(); }, 10000));
        // The card action reads the child's progress once; the plan reads it again as it refreshes.
        if (destination == QLatin1String("school"))
            QCOMPARE(m_service.requestCount("/f1/players/linked/progress", "GET"), 1);
        else
            QTRY_COMPARE(m_service.requestCount("/f1/players/linked/progress", "GET"), 2);
        if (destination == QLatin1String("school"))
        {
            auto *records = qobject_cast<SchoolProgressScreen *>(screen->inlinePage());
            QVERIFY(records);
            // "linked" is the player id the fake service gives to a child it has linked, so the
            // path shows that the linked player is used and not the slug from the source.
            QCOMPARE(records->recordsPath(), schoolParentPath("f1", "linked"));
            QVERIFY(records->parentMode());
            QCOMPARE(records->childName(), QStringLiteral("Ava"));
        }
        else
        {
            auto *plan = qobject_cast<ParentLearningPlan *>(screen->inlinePage());
            QVERIFY(plan);
            QVERIFY(plan->isVisibleTo(screen));
            // "insights" uses the same plan as "learning-plan" and only adds the results page on
            // top of it.
            if (destination == QLatin1String("insights"))
            {
                // "Recent results" opens over the plan once it is drawn.
                QVERIFY(detail::spinUntil([this] { return topName() == QStringLiteral("learning-plan-results"); }, 10000));
                auto *results = m_navigator->topPage()->findChild<ParentArcadeInsights *>();
                QVERIFY(results);
                QCOMPARE(results->options().familyId, QStringLiteral("f1"));
                QCOMPARE(results->options().playerId, QStringLiteral("linked"));
                // Closes the results, so that the remaining checks are the same for both plan
                // destinations.
                QVERIFY(m_navigator->maybePop());
            }
            // The plan sits inside the screen and is not a page of its own, so the screen is what
            // the navigator reports.
            QCOMPARE(m_navigator->topPage(), screen.data());
            // Without the centre's work the plan's centre section says where to find it.
            plan->showSection(2);
            QVERIFY(detail::spinUntil([plan] { return showsText(plan, ParentLearningPlan::kNoCentreWork); }, 10000));
        }
        // Back from the page in place leaves the card action.
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), home);
    }

    void aCancelledKidModeStartOffersThePlayTile()
    {
        // One family that can link means no question is asked, and the flow runs straight through
        // to the Kid Mode start.
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "Mokoena"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        showHome();
        QPointer<FamilyCardActionScreen> screen = pushScreen("kid", childSource(7));
        // Once the call is recorded, the hook is suspended on kidModeEnded, so the opening texts
        // below stay in place to be checked.
        QVERIFY(detail::spinUntil([this] { return m_kidStarts.size() == 1; }, 10000));
        QVERIFY(showsText(screen, QStringLiteral("Kid Mode on this phone")));
        QVERIFY(showsText(screen, QStringLiteral("Opening safe child session…")));
        QCOMPARE(m_kidStarts.first().familyId, QStringLiteral("f1"));
        QCOMPARE(m_kidStarts.first().name, QStringLiteral("Ava"));
        QVERIFY(!m_kidStarts.first().intent);
        Q_EMIT kidModeEnded();
        // The start resumes through the event loop, so the flow may still be busy right after the
        // signal.
        QVERIFY(detail::spinUntil([screen] { return screen && !screen->flow()->busy(); }, 10000));
        QAbstractButton *play = buttonIn(screen, QStringLiteral("Play as Ava"));
        QVERIFY(play);

        const int before = serviceRequests();
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_kidStarts.size() == 2; }, 10000));
        QVERIFY(showsText(screen, QStringLiteral("Opening safe child session…")));
        // The second start takes the same player, and the unchanged request count below shows that
        // it was not linked again.
        QCOMPARE(m_kidStarts.last().playerId, m_kidStarts.first().playerId);
        QCOMPARE(serviceRequests(), before);
        Q_EMIT kidModeEnded();
        QVERIFY(detail::spinUntil([screen] { return buttonIn(screen, QStringLiteral("Play as Ava")) != nullptr; }, 10000));

        // "play" without an intent starts the arcade; its tile reads "Arcade".
        QPointer<FamilyCardActionScreen> arcade = pushScreen("play", childSource(7));
        QVERIFY(detail::spinUntil([this] { return m_kidStarts.size() == 3; }, 10000));
        // The flow was given no intent and supplies the arcade one itself, whereas "kid" passed
        // none on.
        QVERIFY(m_kidStarts.last().intent);
        QCOMPARE(m_kidStarts.last().intent->destination, ChildLearningDestination::arcade);
        Q_EMIT kidModeEnded();
        // Searches only the second screen, since the first one is still open beneath it with its
        // own tile.
        QVERIFY(detail::spinUntil([arcade] { return buttonIn(arcade, QStringLiteral("Arcade")) != nullptr; }, 10000));
    }

    void anAccountChangeEndsTheScreen()
    {
        // Two families that can both link force the question of which one to use.
        m_service.setFamilies({QJsonObject{{"id", "fa"}, {"name", "Mokoena"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}},
                               QJsonObject{{"id", "fb"}, {"name", "Dlamini"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        showHome();
        QPointer<FamilyCardActionScreen> screen = pushScreen("challenge", childSource(8));
        // Waiting for the user's choice does not count as busy, so this marks the moment when the
        // question is ready.
        QVERIFY(detail::spinUntil([screen] { return screen && !screen->flow()->busy(); }, 10000));
        QVERIFY(showsText(screen, QStringLiteral("Which family is this activity for?")));
        QVERIFY(buttonIn(screen, QStringLiteral("Mokoena")));
        QVERIFY(buttonIn(screen, QStringLiteral("Dlamini")));
        // Nothing may be linked before a family has been chosen.
        QCOMPARE(m_service.requestCount("/players/link"), 0);

        SessionScopeChanges::sessionChanged(true);
        // Checked without spinning: the screen has to change during the sessionChanged call, so
        // that the old account's families are not offered any longer.
        QVERIFY(showsText(screen, FamilyCardActionFlow::kAccountChanged));
        QVERIFY(!buttonIn(screen, QStringLiteral("Try again")));
        QVERIFY(!buttonIn(screen, QStringLiteral("Mokoena")));
        // findChildren also returns hidden shells, so the visible one is picked to read the title
        // that is actually shown.
        ZoriShell *shell = nullptr;
        for (ZoriShell *found : screen->findChildren<ZoriShell *>())
            if (found->isVisibleTo(screen))
                shell = found;
        QVERIFY(shell);
        QCOMPARE(shell->title(), QStringLiteral("My Family"));
    }

    void schoolParentPathEncodesEachId()
    {
        QCOMPARE(schoolParentPath("f1", "p1"), QStringLiteral("/f1/players/p1/school-records-v1"));
        // "/" becomes %2F, "?" becomes %3F and "#" becomes %23. Unencoded, "f/1" would add a path
        // segment, and "p?#1" would cut the path short with a query and a fragment.
        QCOMPARE(schoolParentPath("f/1", "p?#1"), QStringLiteral("/f%2F1/players/p%3F%231/school-records-v1"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its generated .moc has to be included after the
// definition.
KESTROVA_WIDGET_TEST_MAIN(FamilyCardActionsTest)
#include "family_card_actions_test.moc"
