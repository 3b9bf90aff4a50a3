/*
 * Checks the name, title and badges that a PlayerIdentity shows, and that they belong to its
 * current learner. The badge rules are tested on plain PlayerHonours values; the widget cases put
 * an identity inside a dashboard scope and show it. Those either read the database or use a loader
 * that waits on a result which the test completes by index. The test and each waiting load share
 * ownership of the list of held loads, which is replaced in setup. Teardown completes what is left
 * and waits for running work to end before the database goes.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/progress_changes.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_honours.h"
#include "features/players/identity/player_identity.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

const QString kPiLearner = QStringLiteral("kid-7");

// Sets only the fields the badge rules need and leaves the rest at their defaults. The codes
// become a set, so their order and duplicates are lost and the order of the resulting badges has
// to come from the catalogue.
PlayerHonours identityHonours(qint64 totalXp, const QStringList &codes, bool accountManaged = false,
                              bool accountUnavailable = false)
{
    PlayerHonours honours;
    honours.summary.totalXp = totalXp;
    honours.summary.accountManaged = accountManaged;
    honours.summary.accountUnavailable = accountUnavailable;
    honours.achievementCodes = QSet<QString>(codes.cbegin(), codes.cend());
    return honours;
}

// Keeps the order of the list, so comparing the titles checks the badge order too.
QStringList badgeTitles(const QList<PlayerBadge> &badges)
{
    QStringList titles;
    for (const PlayerBadge &badge : badges)
        titles.append(badge.title);
    return titles;
}

// Reads the label each badge reports; drawnBadges() reads the text its child widgets really hold,
// which can differ when a widget is reused.
QStringList shownLabels(const PlayerIdentity &identity)
{
    QStringList labels;
    for (const HonourBadge *badge : identity.badgeViews())
        labels.append(badge->label());
    return labels;
}

// What each shown badge draws: its icon and its label.
QStringList drawnBadges(const PlayerIdentity &identity)
{
    QStringList drawn;
    for (const HonourBadge *badge : identity.badgeViews()) {
        QStringList texts;
        // The search returns the icon's label before the text's label, so a badge reads like "🔥
        // 3-Day Streak" once joined with a space.
        for (const QLabel *label : badge->findChildren<QLabel *>())
            texts.append(label->text());
        drawn.append(texts.join(QLatin1Char(' ')));
    }
    return drawn;
}

// Loads the test finishes by hand; an empty result makes the load fail.
struct PiHeldLoads
{
    // Filled together with the pending list, so one index names the same load in both. Completed
    // loads stay, and the size counts the loads started since init().
    QStringList keys;
    QList<SharedResult<std::optional<PlayerHonours>>> pending;
};

// Takes its arguments by value, so the coroutine's frame owns them. A load can then outlive the
// identity and the lambda that started it.
QCoro::Task<PlayerHonours> piHeldLoad(std::shared_ptr<PiHeldLoads> loads, QString key)
{
    loads->keys.append(key);
    SharedResult<std::optional<PlayerHonours>> result;
    // The list gets a copy and the coroutine waits on the local one, so completing the copy is
    // what resumes this load.
    loads->pending.append(result);
    const std::optional<PlayerHonours> honours = co_await result;
    // An empty result stands for a failed read and leaves through the same path as a real
    // exception.
    if (!honours)
        throw std::runtime_error("the honours could not be read");
    co_return *honours;
}

} // namespace

class PlayerIdentityTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::shared_ptr<PiHeldLoads> m_loads;

    // An identity shown under a classic dashboard look; with `held` its loads wait for the test.
    std::unique_ptr<DashboardViewScope> shownIdentity(const QString &key, const QString &name, bool compact, bool held,
                                                      PlayerIdentity **identity)
    {
        *identity = new PlayerIdentity(key, name, compact);
        // The loader is set before show(), so the first load already goes through it.
        if (held) {
            // A copy of the shared pointer goes into the lambda instead of the test object, so an
            // old load keeps its own list even after init() makes a new one.
            auto loads = m_loads;
            (*identity)->setLoaderForTesting([loads](QString playerKey) { return piHeldLoad(loads, playerKey); });
        }
        // The identity goes into the scope and the caller gets a plain pointer to it, so a test
        // keeps the returned scope for as long as it uses the identity.
        auto scope = std::make_unique<DashboardViewScope>(DashboardViewMode::classic, DashboardPalette::classic(), *identity);
        scope->show();
        return scope;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        SessionScopeChanges::resetForTesting();
        m_loads = std::make_shared<PiHeldLoads>();
    }

    void cleanup()
    {
        // Runs over every held result, also those a test has completed, so complete() has to
        // accept a second call. Loads still open throw and end, which lets the running count below
        // reach zero.
        for (auto &result : m_loads->pending)
            result.complete(std::nullopt);
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        m_fixture.reset();
    }

    // Positions matter here, because badges are shown in catalogue order whatever order the codes
    // came in.
    void catalogueInOrder()
    {
        const QList<PlayerBadge> &catalogue = PlayerBadge::catalogue();
        QCOMPARE(catalogue.size(), 8);
        QCOMPARE(catalogue.first().code, QStringLiteral("FIRST_LESSON"));
        QCOMPARE(catalogue.at(4).title, QStringLiteral("1,000 XP"));
        QCOMPARE(catalogue.last().description, QStringLiteral("Advanced to a new reading level."));
    }

    // With a managed account the 1,000 XP badge follows the total: 1000 earns it without a code,
    // and 999 does not earn it even with XP_1000 held. Without an account the code decides, so 10
    // XP with XP_1000 earns it. An unavailable account earns nothing, even at 5000 XP.
    void earnedBadges_data()
    {
        QTest::addColumn<qint64>("totalXp");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("account with 1000 XP, no code") << qint64(1000) << QStringList() << true << false
                                                       << QStringList{QStringLiteral("1,000 XP")};
        QTest::newRow("account below 1000, code held")
            << qint64(999) << QStringList{QStringLiteral("XP_1000")} << true << false << QStringList();
        QTest::newRow("account unavailable") << qint64(5000) << QStringList{QStringLiteral("XP_1000")} << true << true
                                             << QStringList();
        QTest::newRow("no account, local code") << qint64(10) << QStringList{QStringLiteral("XP_1000")} << false << false
                                                << QStringList{QStringLiteral("1,000 XP")};
        // LEVEL_UP is given first but comes out last, and MYSTERY, which the catalogue does not
        // have, leaves no badge.
        QTest::newRow("catalogue order, unknown codes dropped")
            << qint64(0) << QStringList{QStringLiteral("LEVEL_UP"), QStringLiteral("MYSTERY"), QStringLiteral("FIRST_LESSON")}
            << true << false << QStringList{QStringLiteral("First Mission"), QStringLiteral("Level Up")};
    }
    void earnedBadges()
    {
        QFETCH(qint64, totalXp);
        QFETCH(QStringList, codes);
        QFETCH(bool, account);
        QFETCH(bool, unavailable);
        QFETCH(QStringList, titles);
        QCOMPARE(badgeTitles(identityHonours(totalXp, codes, account, unavailable).badges()), titles);
    }

    // The tooltip states the XP missing to the next rank, so the two numbers add up to its
    // threshold: 4500 + 1500 gives 6000 for Legend 2, 1250 + 750 gives 2000 for High Achiever, and
    // 0 + 500 gives 500 for Explorer.
    void rankTexts_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("legend") << qint64(4500) << QStringLiteral("Legend · Rank 6")
                                << QStringLiteral("Overall rank from 4500 lifetime XP. 1500 XP to Legend 2.");
        QTest::newRow("achiever") << qint64(1250) << QStringLiteral("Achiever · Rank 3")
                                  << QStringLiteral("Overall rank from 1250 lifetime XP. 750 XP to High Achiever.");
        QTest::newRow("starter") << qint64(0) << QStringLiteral("Starter · Rank 1")
                                 << QStringLiteral("Overall rank from 0 lifetime XP. 500 XP to Explorer.");
    }
    void rankTexts()
    {
        QFETCH(qint64, xp);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(kPiLearner, QStringLiteral("Kai"), false, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        m_loads->pending.first().complete(identityHonours(xp, {}));
        // There are no badges before the honours arrive, and the rank is the first one when they
        // do.
        QTRY_VERIFY(!identity->badgeViews().isEmpty());
        const HonourBadge *rank = identity->badgeViews().first();
        QCOMPARE(rank->label(), label);
        QCOMPARE(rank->toolTip(), tooltip);
        QVERIFY(rank->highlighted());
        QCOMPARE(rank->badgeColor(), QColor::fromRgba(HonourBadge::kHighlightColor));
    }

    void compactRowGathersTheRest()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(kPiLearner, QStringLiteral("Kai"), true, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        // Five codes and the rank make six badges. The compact row shows the rank and the first
        // two, and gathers the other three in "+3", four views in all.
        m_loads->pending.first().complete(identityHonours(
            300, {QStringLiteral("FIRST_LESSON"), QStringLiteral("STREAK_3"), QStringLiteral("STREAK_7"),
                  QStringLiteral("PERFECT_COMP"), QStringLiteral("LEVEL_UP")}));
        QTRY_COMPARE(identity->badgeViews().size(), 4);
        QCOMPARE(shownLabels(*identity), (QStringList{QStringLiteral("Starter · Rank 1"), QStringLiteral("First Mission"),
                                                      QStringLiteral("3-Day Streak"), QStringLiteral("+3")}));
        QCOMPARE(identity->badgeViews().at(1)->toolTip(), QStringLiteral("Completed your first lesson."));
        // The gathering badge names what it hides, one badge per line as title and description,
        // still in catalogue order.
        QCOMPARE(identity->badgeViews().last()->toolTip().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("7-Day Streak: Completed lessons on 7 consecutive days."),
                              QStringLiteral("Comprehension Star: Scored at least 90% in comprehension."),
                              QStringLiteral("Level Up: Advanced to a new reading level.")}));
        QVERIFY(!identity->badgeViews().last()->highlighted());
    }

    void unavailableAccountShowsTheNameOnly()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(kPiLearner, QStringLiteral("  Kai  "), false, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        // The XP and the code would earn badges on their own; the unavailable flag has to suppress
        // them, the rank and the title.
        m_loads->pending.first().complete(identityHonours(5000, {QStringLiteral("FIRST_LESSON")}, true, true));
        // Nothing visible changes when these honours arrive, so their presence is what the test
        // waits for.
        QTRY_VERIFY(identity->honours().has_value());
        QCOMPARE(identity->nameText(), QStringLiteral("Kai"));
        QCOMPARE(identity->titleText(), QString());
        QVERIFY(identity->badgeViews().isEmpty());
    }

    void loadsFromTheDevice()
    {
        awaitTask(ArcadeRows::updateGameProgress(kPiLearner, QStringLiteral("arcade_cosmetics"), [](const QVariantMap &) {
            return QVariantMap{
                {QStringLiteral("purchases"), QVariantMap{{QStringLiteral("title_moon"), QVariantMap{{QStringLiteral("price"), 100}}}}},
                {QStringLiteral("equipped"), QVariantMap{{QStringLiteral("title"), QStringLiteral("title_moon")}}}};
        }));
        // Together with the record above this covers two sources: the equipped title gives "the
        // Moon Explorer" and the achievement gives "Spelling Star". No XP is stored, so the rank
        // stays at Starter.
        awaitTask(ProgressRows::unlockAchievement(kPiLearner, QStringLiteral("PERFECT_SPELLING")));
        PlayerIdentity *identity = nullptr;
        // The key has a leading space although the rows are stored without it, and the empty name
        // has to fall back to "Explorer".
        auto scope = shownIdentity(QStringLiteral(" ") + kPiLearner, QString(), false, false, &identity);
        // Compared directly, since the name does not wait for the honours.
        QCOMPARE(identity->nameText(), QStringLiteral("Explorer"));
        QTRY_COMPARE(identity->titleText(), QStringLiteral("the Moon Explorer"));
        QCOMPARE(shownLabels(*identity), (QStringList{QStringLiteral("Starter · Rank 1"), QStringLiteral("Spelling Star")}));
        QVERIFY(identity->watch() != nullptr);

        // Nothing equipped: the default title.
        PlayerIdentity *plain = nullptr;
        auto other = shownIdentity(QStringLiteral("kid-8"), QStringLiteral("Bo"), false, false, &plain);
        QTRY_COMPARE(plain->titleText(), QStringLiteral("the Space Cadet"));
    }

    void failingAchievementsReadShowsTheNameOnly()
    {
        SideConnection side(m_fixture->databasePath());
        awaitTask(ProgressRows::getAchievementCodes(kPiLearner));
        QVERIFY(side.exec(QStringLiteral("DROP TABLE student_achievements")));
        // The table exists again but has only an id column, so reading the achievement codes
        // fails.
        QVERIFY(side.exec(QStringLiteral("CREATE TABLE student_achievements (id TEXT)")));
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(kPiLearner, QStringLiteral("Kai"), false, false, &identity);
        QTRY_COMPARE(ErrorZone::running(), 0);
        // One failed read withholds the honours as a whole: the rank and title are missing too,
        // not just the achievement badges.
        QVERIFY(!identity->honours().has_value());
        QCOMPARE(identity->nameText(), QStringLiteral("Kai"));
        QCOMPARE(identity->titleText(), QString());
        QVERIFY(identity->badgeViews().isEmpty());
    }

    // A card given another learner (a list tile refilled) keeps its badge widgets: what they draw
    // must be the new learner's, never a kept badge's old text, icon or colour.
    void anotherLearnerShowsOnlyTheirOwnBadges()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(QStringLiteral("kid-a"), QStringLiteral("Kai"), true, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        // Fills all four places of the compact row: the rank, First Mission, 3-Day Streak and "+1"
        // for Level Up. These are the widgets the next learner may inherit.
        m_loads->pending[0].complete(identityHonours(
            4500, {QStringLiteral("FIRST_LESSON"), QStringLiteral("STREAK_3"), QStringLiteral("LEVEL_UP")}));
        QTRY_COMPARE(identity->badgeViews().size(), 4);

        identity->setPlayerKey(QStringLiteral("kid-c"));
        // The old badges have to go at once, before the new learner's load has ended.
        QVERIFY(identity->badgeViews().isEmpty());
        QTRY_COMPARE(m_loads->pending.size(), 2);
        // Two badges now follow four. The second place held First Mission before, so an old icon,
        // text or tooltip would show up in the checks below.
        m_loads->pending[1].complete(identityHonours(1250, {QStringLiteral("STREAK_3")}));
        QTRY_COMPARE(drawnBadges(*identity), (QStringList{QStringLiteral("\U0001F397 Achiever · Rank 3"),
                                                          QStringLiteral("\U0001F525 3-Day Streak")}));
        const QList<HonourBadge *> badges = identity->badgeViews();
        QVERIFY(badges.at(0)->highlighted());
        QVERIFY(!badges.at(1)->highlighted());
        QCOMPARE(badges.at(0)->toolTip(), QStringLiteral("Overall rank from 1250 lifetime XP. 750 XP to High Achiever."));
        QCOMPARE(badges.at(1)->toolTip(), QStringLiteral("Completed lessons on 3 consecutive days."));

        identity->setPlayerKey(QStringLiteral("kid-b"));
        QTRY_COMPARE(m_loads->pending.size(), 3);
        // Shrinks the row again, to the rank alone.
        m_loads->pending[2].complete(identityHonours(0, {}));
        QTRY_COMPARE(drawnBadges(*identity), QStringList{QStringLiteral("\U0001F397 Starter · Rank 1")});

        // The look changes under a kept badge: its icon takes the new look's colour.
        scope->setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        const HonourBadge *rank = identity->badgeViews().first();
        // The first child label is the icon. Its colour is polled, as the new look may reach it
        // after setLook() returns.
        QTRY_COMPARE(rank->findChildren<QLabel *>().first()->palette().color(QPalette::WindowText), rank->badgeColor());
    }

    void lateLoadForAnOldKeyIsDropped()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(QStringLiteral("kid-old"), QStringLiteral("Kai"), false, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        // The key changes while load 0 is still open, which leaves two loads running for one
        // identity.
        identity->setPlayerKey(QStringLiteral("kid-new"));
        QTRY_COMPARE(m_loads->pending.size(), 2);
        QCOMPARE(m_loads->keys, (QStringList{QStringLiteral("kid-old"), QStringLiteral("kid-new")}));
        m_loads->pending[1].complete(identityHonours(4500, {}));
        QTRY_COMPARE(shownLabels(*identity), QStringList{QStringLiteral("Legend · Rank 6")});
        // Applied by mistake, this late answer would show "Starter · Rank 1". The wait below lets
        // it run to its end before the label is compared again.
        m_loads->pending[0].complete(identityHonours(0, {}));
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(shownLabels(*identity), QStringList{QStringLiteral("Legend · Rank 6")});
        // The same key again changes nothing.
        identity->setPlayerKey(QStringLiteral("kid-new"));
        QCOMPARE(m_loads->pending.size(), 2);
    }

    void changesOfProgressAndSession()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(QStringLiteral(" kid-7 "), QStringLiteral("Kai"), false, true, &identity);
        QTRY_COMPARE(m_loads->pending.size(), 1);
        m_loads->pending.first().complete(identityHonours(1250, {QStringLiteral("FIRST_LESSON")}));
        QTRY_COMPARE(identity->badgeViews().size(), 2);

        // Of these three notices only the last matches. The identity trims its own key, but a
        // notified id has to match exactly, so one reload starts and the count goes from 1 to 2.
        ProgressChanges::notify(QStringLiteral("kid-8"));
        ProgressChanges::notify(QStringLiteral(" kid-7 "));
        ProgressChanges::notify(kPiLearner);
        QTRY_COMPARE(m_loads->pending.size(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(m_loads->pending.size(), 2);

        // The honours, badges and title are cleared within this call, so they are compared without
        // polling; only the new load is waited for.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!identity->honours().has_value());
        QVERIFY(identity->badgeViews().isEmpty());
        QCOMPARE(identity->titleText(), QString());
        QTRY_COMPARE(m_loads->pending.size(), 3);
        // The load from before the change is dropped; the newest applies.
        m_loads->pending[1].complete(identityHonours(9000, {}));
        // 500 XP sits exactly on the threshold and already counts as Explorer, rank 2.
        m_loads->pending[2].complete(identityHonours(500, {}));
        QTRY_COMPARE(shownLabels(*identity), QStringList{QStringLiteral("Explorer · Rank 2")});

        // Closed: no more loads.
        identity->close();
        ProgressChanges::notify(kPiLearner);
        SessionScopeChanges::sessionChanged(true);
        QCoreApplication::processEvents();
        // Neither the progress notice nor the session change reaches a closed identity, although
        // the widget still exists.
        QCOMPARE(m_loads->pending.size(), 3);
    }

    void blankKeyNeverLoads()
    {
        PlayerIdentity *identity = nullptr;
        auto scope = shownIdentity(QStringLiteral("   "), QStringLiteral("Kai"), false, true, &identity);
        // A blank key is empty once trimmed and so equals this empty id. The blank key itself has
        // to stop the load, since comparing ids would not.
        ProgressChanges::notify(QString());
        QCoreApplication::processEvents();
        QVERIFY(m_loads->keys.isEmpty());
        QCOMPARE(identity->nameText(), QStringLiteral("Kai"));
    }
};

// The moc output is included after this because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
KESTROVA_WIDGET_TEST_MAIN(PlayerIdentityTest)
#include "player_identity_test.moc"
