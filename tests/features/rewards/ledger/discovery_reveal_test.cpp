/*
 * Runs the journey view against a fake rewards service and checks its two presentations: the
 * full-page reveal of unlocked rules, grouped by XP, and the dialog that announces earned
 * achievements. A test first puts an account and any unlocks in place, then calls open(), whose
 * view loads them and presents what is unseen. Acknowledged ids are stored in Preferences and
 * reported in the "seen" list of a later request. A new refresh token starts another visit, in
 * which things left unacknowledged may be presented again. Some tests build the reveal or its sky
 * directly, to check them without the loading around them.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "journey_test_case.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "features/rewards/ledger/zoralune_journey_controller.h"
#include "features/rewards/ledger/zoralune_reveal.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kDrLearner = QStringLiteral("amy");

// The saved account and the preference keys are both built from this scope, so the tests look
// where the view writes. A change to one of its ids has to match the session the fixture signs in.
QString drScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("centre-1"));
}

RewardAccountSnapshot drSnapshot(const QVariantMap &document)
{
    return RewardAccountSnapshot::fromJson(document, kDrLearner, QStringLiteral("t1"));
}

// Starts from the stock rule and overwrites the fields the tests sort and display by. The entries
// of more go in last, so they can also replace what was set here, such as the generated title.
QVariantMap drRule(const QString &id, qint64 xp, qint64 order, const QVariantMap &more = {})
{
    QVariantMap json = RewardDocs::rule(1);
    json.insert("id", id);
    json.insert("xp", xp);
    json.insert("order", order);
    json.insert("title", QStringLiteral("Title ") + id);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// Marks each rule as unseen, which makes it a candidate for the reveal.
QVariantMap drUnlocks(const QList<QVariantMap> &rules)
{
    QVariantList list;
    for (const QVariantMap &rule : rules)
        list.append(QVariantMap{{"rule", rule}, {"seen", false}});
    return QVariantMap{{"schemaVersion", qint64(1)}, {"unlocks", list}};
}

// a and b at 100 XP (orders 2 and 1), c at 250.
QList<QVariantMap> drTwoGroups()
{
    // The order values run against the XP on purpose: c has the lowest order but must still come
    // last. XP decides the group, and order only ranks the rules inside one, giving b, a and then
    // c.
    return {drRule("a", 100, 2), drRule("b", 100, 1), drRule("c", 250, 0)};
}

// The callers pass 100 and 150 as eligible XP, both above the required 10, which agrees with the
// unlocked flag.
QVariantMap drAchievement(int n, const QString &type, qint64 eligibleXp)
{
    const QVariantMap rule{{"id", RewardDocs::storeItemId(n)},
                           {"title", QStringLiteral("Achievement %1").arg(n)},
                           {"xpSource", QVariantMap{{"type", type}}},
                           {"requiredXp", qint64(10)},
                           {"rewardId", RewardDocs::storeItemId(1)}};
    return QVariantMap{{"rule", rule}, {"unlocked", true}, {"eligibleXp", eligibleXp}};
}

QCoro::Task<> drFailingAcknowledge(QList<ZoraluneRule>)
{
    throw std::runtime_error("the preferences file is read-only");
    // Keeps the function a coroutine, so the error travels in the task the reveal awaits and is
    // not thrown while the callback is being called.
    co_return;
}

QCoro::Task<> drAcknowledge(QList<ZoraluneRule>)
{
    co_return;
}

// Keeps the groups and rules exactly as given. Tests that build a reveal from this bypass the
// controller's sorting and must list the rules in display order.
QList<QList<ZoraluneRule>> drGroups(const QList<QList<QVariantMap>> &groups)
{
    QList<QList<ZoraluneRule>> rules;
    for (const QList<QVariantMap> &group : groups) {
        QList<ZoraluneRule> list;
        for (const QVariantMap &rule : group)
            list.append(ZoraluneRule::fromJson(rule));
        rules.append(list);
    }
    return rules;
}

} // namespace

class DiscoveryRevealTest : public QObject
{
    Q_OBJECT

private:
    // Must stay declared before m_fake, which is a reference into it: members are initialised in
    // the order of declaration.
    JourneyTestCase m_case;
    FakeRewardsService &m_fake = m_case.fake;
    std::unique_ptr<Navigator> m_navigator;
    // The page in the navigator owns the view, so this guarded pointer turns null when the
    // navigator is destroyed.
    QPointer<ZoraluneJourney> m_view;
    QStringList m_opened;

    void holdAccount(RewardDocs docs)
    {
        // The local store and the fake service get the same document, so the view finds the same
        // account whichever it reads first. If the save fails, QVERIFY leaves this helper before
        // the fake is given the account.
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kDrLearner, drScope(), drSnapshot(docs.map()))));
        m_fake.setAccount(kDrLearner, docs.map());
    }

    void holdUnlocks(const QList<QVariantMap> &rules)
    {
        holdAccount(RewardDocs::centreLearner().withPolicy().set("zoralune", drUnlocks(rules)));
    }

    // The v2 answers carry unlocked, unseen achievements 30 (lesson) and 31 (global).
    void offerAchievements()
    {
        // Answers without a "source" entry pass through untouched, so the edit reaches only the v2
        // route. The unlock entries refer to the rules by id, so both lists must use the same
        // numbers.
        m_fake.editJourney([](QVariantMap &answer) {
            if (!answer.contains("source"))
                return;
            answer.insert("rules", QVariantList{drAchievement(30, "lesson", 100), drAchievement(31, "global", 150)});
            QVariantList unlocks;
            for (int n : {30, 31})
                unlocks.append(QVariantMap{{"rule", QVariantMap{{"id", RewardDocs::storeItemId(n)}}}, {"seen", false}});
            answer.insert("unlocks", unlocks);
        });
    }

    // The account id is read from the document held by the fake, so holdAccount() has to run
    // before this key means anything.
    QString seenKey() const { return ZoraluneProgress::seenKey(drScope(), drSnapshot(m_fake.account(kDrLearner)).accountId()); }
    // Unlike seenKey(), this also depends on the learner and the migration id.
    QString sourceKey() const
    {
        const RewardAccountSnapshot account = drSnapshot(m_fake.account(kDrLearner));
        return ZoraluneProgress::sourceKey(drScope(), kDrLearner, account.accountId(), account.migrationId());
    }

    // Accounts and edited answers must be in place before this call. The world callback only
    // records what it is given, so a test can check which world would have been opened.
    void open()
    {
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(1000, 800);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        m_view = new ZoraluneJourney(kDrLearner, [this](const QString &world) { m_opened.append(world); }, 0, page);
        column->addWidget(m_view);
        m_navigator->replaceAll(page);
        m_navigator->show();
    }

    // Looks at the top page only, so a reveal covered by another page counts as absent.
    ZoraluneReveal *reveal() const { return m_navigator ? qobject_cast<ZoraluneReveal *>(m_navigator->topPage()) : nullptr; }
    // Returns null when the time runs out, so callers check the result before using it.
    ZoraluneReveal *waitReveal()
    {
        (void)QTest::qWaitFor([this] { return reveal() != nullptr; }, 15000);
        return reveal();
    }
    // No load, no presentation pending, nothing queued.
    bool waitSettled()
    {
        const bool idle = QTest::qWaitFor([this] { return !m_view->controller()->isLoading() && ErrorZone::running() == 0; }, 15000);
        QCoreApplication::processEvents();
        return idle;
    }
    // Reads the ids a request reported as seen. A body without that array gives an empty list.
    QStringList seenBody(const QString &route, int index) const
    {
        QStringList ids;
        for (const QJsonValue &id : m_fake.requests(route).value(index).json().toObject().value("seen").toArray())
            ids.append(id.toString());
        return ids;
    }
    // The dialog has to be open already; the caller waits for it first. The same holds for
    // dialogButton().
    QStringList dialogTexts() const
    {
        QStringList texts;
        for (const QLabel *label : m_view->sourceDialog()->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }
    QPushButton *dialogButton() const { return m_view->sourceDialog()->findChild<QPushButton *>(); }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }

    void init()
    {
        m_case.beforeEach();
        m_opened.clear();
    }

    void cleanup()
    {
        // The view is destroyed first, while the fixture it was built on is still in its state for
        // this test.
        m_navigator.reset();
        m_case.afterEach();
    }

    void groupsInXpOrder()
    {
        holdUnlocks(drTwoGroups());
        open();
        ZoraluneReveal *page = waitReveal();
        QVERIFY(page);
        QCOMPARE(page->counterText(), QStringLiteral("DISCOVERY 1 OF 2"));
        // Both rules stand at 100 XP, so order decides: b has 1 and a has 2, and b leads.
        QCOMPARE(page->leadRuleId(), QStringLiteral("b"));
        QCOMPARE(page->cardTexts(), (QStringList{"Title b", "Title a"}));
        QCOMPARE(page->mainButton()->text(), QStringLiteral("NEXT DISCOVERY"));
        QTest::mouseClick(page->mainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->counterText(), QStringLiteral("DISCOVERY 2 OF 2"), 15000);
        QCOMPARE(page->leadRuleId(), QStringLiteral("c"));
        QVERIFY(page->mainButton()->isEnabled());
        // Moving on acknowledges the group just left, so c is not stored yet. The ids are stored
        // as a, b although the cards show b before a.
        QCOMPARE(Preferences::instance().getStringList(seenKey()), (QStringList{"a", "b"}));
    }

    // The label depends on the lead rule alone, while the world to open may come from a later rule
    // in the group.
    void lastGroup_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rules");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("lead rule with a world") << QList<QVariantMap>{drRule("w", 100, 0, {{"worldId", "maths"}})}
                                                << "EXPLORE NOW" << QStringList{"maths"};
        QTest::newRow("no world") << QList<QVariantMap>{drRule("x", 100, 0)} << "KEEP EXPLORING" << QStringList();
        // The lead rule x has no world, so the button says "KEEP EXPLORING", yet pressing it still
        // opens "memory" from y.
        QTest::newRow("a later rule's world")
            << QList<QVariantMap>{drRule("x", 100, 0), drRule("y", 100, 1, {{"worldId", "memory"}})} << "KEEP EXPLORING"
            << QStringList{"memory"};
    }
    void lastGroup()
    {
        QFETCH(QList<QVariantMap>, rules);
        QFETCH(QString, label);
        QFETCH(QStringList, opened);
        holdUnlocks(rules);
        open();
        ZoraluneReveal *page = waitReveal();
        QVERIFY(page);
        QCOMPARE(page->mainButton()->text(), label);
        QTest::mouseClick(page->mainButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!reveal(), 15000);
        // The callback may run after the page has gone, so the opened worlds are compared only
        // once everything has settled.
        QVERIFY(waitSettled());
        QCOMPARE(m_opened, opened);
        QVERIFY(m_view->controller()->presentedThisVisit());
    }

    void laterKeepsTheRestForTheNextVisit()
    {
        holdUnlocks(drTwoGroups());
        open();
        ZoraluneReveal *page = waitReveal();
        QVERIFY(page);
        // Leaving early still acknowledges the group on screen, a and b, but not c, which was not
        // shown.
        QTest::mouseClick(page->laterButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!reveal(), 15000);
        QCOMPARE(Preferences::instance().getStringList(seenKey()), (QStringList{"a", "b"}));
        // The load after the reveal reports what was acknowledged; nothing is presented again.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")) >= 2, 15000);
        QVERIFY(waitSettled());
        // Takes the latest request on this route, since earlier ones were sent before anything was
        // acknowledged.
        QCOMPARE(seenBody(QStringLiteral("/zoralune"), m_fake.requestCount(QStringLiteral("/zoralune")) - 1),
                 (QStringList{"a", "b"}));
        QVERIFY(!reveal());
        QVERIFY(m_opened.isEmpty());

        // The new token begins another visit. Only c is left unseen, so the counter starts again
        // at 1 of 1.
        m_view->setRefreshToken(1);
        page = waitReveal();
        QVERIFY(page);
        QCOMPARE(page->counterText(), QStringLiteral("DISCOVERY 1 OF 1"));
        QCOMPARE(page->leadRuleId(), QStringLiteral("c"));
    }

    void failingAcknowledgementKeepsTheGroup()
    {
        Navigator navigator{RouteTable{}};
        navigator.resize(800, 700);
        navigator.replaceAll(new QWidget);
        navigator.show();
        // The reveal is pushed by hand with a callback that throws, so its handling of the failure
        // is tested without the controller.
        auto *page = new ZoraluneReveal(drGroups({{drRule("a", 100, 0)}, {drRule("c", 250, 0)}}), drFailingAcknowledge);
        ErrorZone::launch(navigator.push(page));
        QCOMPARE(navigator.topPage(), page);
        QTest::mouseClick(page->mainButton(), Qt::LeftButton);
        // The error has to clear the busy state as well, or both buttons would stay unusable.
        // Index and counter stay on the first group, so the user can try again.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 15000);
        QCOMPARE(page->index(), 0);
        QCOMPARE(page->counterText(), QStringLiteral("DISCOVERY 1 OF 2"));
        QVERIFY(page->mainButton()->isEnabled());
        QVERIFY(page->laterButton()->isEnabled());
        QCOMPARE(navigator.topPage(), page);
        // Leaving needs the acknowledgement too, so this button also keeps the page open when it
        // fails.
        QTest::mouseClick(page->laterButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 15000);
        QCOMPARE(navigator.topPage(), page);
    }

    void signOutClosesTheReveal()
    {
        holdUnlocks({drRule("w", 100, 0, {{"worldId", "maths"}})});
        open();
        QVERIFY(waitReveal());
        // Ending the session closes the reveal from outside, and this must not pass for the user
        // finishing it: no world is opened, nothing is stored as seen and the visit is not marked
        // as presented.
        SessionScopeChanges::sessionChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(!reveal(), 15000);
        QVERIFY(waitSettled());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!m_view->map());
        QVERIFY(!m_view->controller()->presentedThisVisit());
        QVERIFY(!Preferences::instance().contains(seenKey()));
    }

    void rewardCards_data()
    {
        QTest::addColumn<QVariantMap>("rule");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("crew with a mark")
            << drRule("z", 100, 0, {{"rewardType", "CHARACTER"}, {"characterId", "zode"}, {"title", QStringLiteral("Zode\u2019s welcome")}})
            << QStringList{QStringLiteral("Zode\u2019s welcome"), "Zode joins your crew"};
        QTest::newRow("crew without a mark")
            << drRule("s", 100, 0, {{"rewardType", "CHARACTER"}, {"characterId", "star"}, {"title", "Star crew"}})
            << QStringList{"Star crew", "Star crew joins your crew"};
        // A world rule yields a single card, and the generated "Title m" does not appear on it.
        QTest::newRow("world")
            << drRule("m", 100, 0, {{"rewardType", "WORLD"}, {"worldId", "maths"}, {"rewardId", "maths"}, {"description", "Maths"}})
            << QStringList{"Maths world"};
    }
    void rewardCards()
    {
        QFETCH(QVariantMap, rule);
        QFETCH(QStringList, cards);
        // The card texts are ready as soon as the page is built, so it needs neither a navigator
        // nor to be shown.
        ZoraluneReveal page(drGroups({{rule}}), drAcknowledge);
        QCOMPARE(page.cardTexts(), cards);
    }

    void sourceAnnouncement_data()
    {
        QTest::addColumn<bool>("keepExploring");
        QTest::newRow("keep exploring") << true;
        QTest::newRow("escape") << false;
    }
    void sourceAnnouncement()
    {
        QFETCH(bool, keepExploring);
        // No rule unlocks are added here, so no reveal stands in the way of the dialog.
        holdAccount(RewardDocs::centreLearner().withPolicy());
        offerAchievements();
        open();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->sourceDialog(), 15000);
        QVERIFY(dialogTexts().contains("A COSMIC DISCOVERY!"));
        QVERIFY(dialogTexts().contains("Achievement 30\nLesson XP · earned!"));
        QVERIFY(dialogTexts().contains("Achievement 31\nGlobal XP · earned!"));
        QCOMPARE(dialogButton()->text(), QStringLiteral("Keep exploring"));
        const QString seen = ZoraluneProgress::sourceSeenKey(sourceKey());
        if (keepExploring) {
            // The button acknowledges both achievements: their ids are stored, and the following
            // load, the second v2 request at index 1, reports them.
            QTest::mouseClick(dialogButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")) >= 2, 15000);
            QVERIFY(waitSettled());
            const QStringList ids{RewardDocs::storeItemId(30), RewardDocs::storeItemId(31)};
            QCOMPARE(Preferences::instance().getStringList(seen), ids);
            QCOMPARE(seenBody(QStringLiteral("/zoralune-v2"), 1), ids);
            QVERIFY(!m_view->sourceDialog());
        } else {
            // Escape closes the dialog without acknowledging. Nothing is stored and no second load
            // starts, so the next visit announces the same achievements again.
            QTest::keyClick(m_view->sourceDialog(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!m_view->sourceDialog(), 15000);
            QVERIFY(waitSettled());
            QVERIFY(!Preferences::instance().contains(seen));
            QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 1);
            m_view->setRefreshToken(1);
            QTRY_VERIFY_WITH_TIMEOUT(m_view->sourceDialog(), 15000);
        }
    }

    void revealGoesBeforeTheAnnouncement()
    {
        holdUnlocks({drRule("x", 100, 0)});
        offerAchievements();
        open();
        QVERIFY(waitReveal());
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")) >= 1, 15000);
        QVERIFY(QTest::qWaitFor([this] { return !m_view->controller()->isLoading(); }, 15000));
        QCoreApplication::processEvents();
        // The achievements have arrived by now, so the dialog is missing because the reveal is
        // open, not because there is nothing to announce.
        QVERIFY(m_view->controller()->source());
        QVERIFY(!m_view->sourceDialog());
        QTest::mouseClick(reveal()->mainButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!reveal(), 15000);
        QVERIFY(waitSettled());
        // Closing the reveal does not bring the dialog up afterwards; one visit makes one
        // presentation.
        QVERIFY(!m_view->sourceDialog());
    }

    void coveredPageWaits()
    {
        holdUnlocks({drRule("x", 100, 0)});
        open();
        auto *cover = new QWidget;
        // The cover is pushed before the test waits for the load, so the journey page is no longer
        // on top when the answer arrives.
        ErrorZone::launch(m_navigator->push(cover));
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")) >= 1, 15000);
        QVERIFY(QTest::qWaitFor([this] { return !m_view->controller()->isLoading(); }, 15000));
        QCoreApplication::processEvents();
        QCOMPARE(m_navigator->topPage(), cover);
        QVERIFY(m_navigator->pop());
        QCoreApplication::processEvents();
        // Uncovering the page does not present the reveal by itself. It takes the new refresh
        // token below.
        QVERIFY(!reveal());
        m_view->setRefreshToken(1);
        QVERIFY(waitReveal());
    }

    void reducedMotionShowsTheEnd()
    {
        Navigator navigator{RouteTable{}};
        navigator.resize(800, 700);
        navigator.replaceAll(new QWidget);
        navigator.show();
        auto *page = new ZoraluneReveal(drGroups({{drRule("a", 100, 0)}, {drRule("c", 250, 0)}}), drAcknowledge);
        ErrorZone::launch(navigator.push(page));
        // Compared straight after the push with no waiting, so an animation still on its way to
        // the end value would fail here.
        QCOMPARE(page->animationValue(), 1.0);
        QCOMPARE(page->art()->scale(), 1.0);
        QCOMPARE(page->art()->opacity(), 1.0);
        QCOMPARE(page->art()->tint(), QColor(Qt::white));
        QCOMPARE(page->art()->width(), 250);
        navigator.resize(300, 700);
        // The art narrows with the window. The resize may reach it only after a layout pass, so
        // the width is polled.
        QTRY_COMPARE_WITH_TIMEOUT(page->art()->width(), 138, 5000);
        QTest::mouseClick(page->mainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->index(), 1, 15000);
        QCOMPARE(page->animationValue(), 1.0);
        QCOMPARE(page->art()->scale(), 1.0);
        QCOMPARE(ZoraluneRevealArt::progressOf(0.25), 0.0);
        // Both values fit a cubic ease-out that begins at 0.25: (0.625 - 0.25) / 0.75 = 0.5, and 1
        // - 0.5 cubed = 0.875.
        QCOMPARE(ZoraluneRevealArt::progressOf(0.625), 0.875);
    }

    // For a given value and size, painting must give the same pixels each time, or the sky would
    // flicker on repaints. The second value shows that the picture does depend on the animation.
    void skyIsTheSameEveryFrame()
    {
        DiscoverySky sky;
        sky.resize(400, 300);
        sky.setValue(0.7);
        const QImage first = sky.grab().toImage();
        const QImage second = sky.grab().toImage();
        QCOMPARE(first, second);
        sky.setValue(0.2);
        QVERIFY(sky.grab().toImage() != first);
    }
};

KESTROVA_WIDGET_TEST_MAIN(DiscoveryRevealTest)
#include "discovery_reveal_test.moc"
