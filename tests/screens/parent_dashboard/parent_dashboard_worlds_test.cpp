/*
 * Checks how DashboardWorlds turns the tenant, the learners, the notices and the lesson counts
 * into a world for the provider and one for each learner, and how it opens pages from them. The
 * tests feed it through its setters and read back keys, names, status texts, actions and attention
 * flags, without a backend. Setters are called again within a test, and the next answer must
 * follow the new data. The tests that open pages also give it a widget inside a real Navigator as
 * its context.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_worlds.h"
#include "kit/ui/kestrova_copy.h"

#include <QSignalSpy>
#include <QJsonObject>
#include <QTest>

namespace {

// With an empty name the key is left out altogether, so the code under test meets a learner
// without a name and not one whose name is blank. The invoice test relies on this.
QVariantMap worldsLearner(const QString &slug, const QString &name = QString())
{
    QVariantMap map{{QStringLiteral("slug"), slug}};
    if (!name.isEmpty())
        map.insert(QStringLiteral("name"), name);
    return map;
}

// The id joins slug and destination, "s2" and "invoice" giving "s2invoice", so that notices for
// different learners or destinations do not share one. With isNew false the notice counts as read.
QVariantMap worldsNotice(const QString &slug, const QString &destination, bool isNew = true)
{
    return QVariantMap{{QStringLiteral("id"), slug + destination}, {QStringLiteral("studentSlug"), slug},
                       {QStringLiteral("destination"), destination}, {QStringLiteral("isNew"), isNew}};
}

ParentTenantContext worldsContext()
{
    // Tenant "north" and centre "c1" make the key "north:c1" that the tests expect, with the
    // learner's id added behind it for a learner's world, as in "north:c1:s1".
    return ParentTenantContext(QStringLiteral("north"), QStringLiteral("North Reading"), QStringLiteral("c1"),
                               QStringLiteral("Hill Centre"));
}

// The keys keep the order of the actions, so comparing the lists checks the order on the page as
// well as which actions are there.
QStringList worldsActionKeys(const LearningWorld &world)
{
    QStringList keys;
    for (const LearningWorldAction &action : world.actions)
        keys << action.key;
    return keys;
}

} // namespace

class ParentDashboardWorldsTest : public QObject
{
    Q_OBJECT

    const KestrovaCopy m_copy{QStringLiteral("en")};

private Q_SLOTS:
    void noticeMatchesExactlyOneLearner_data()
    {
        QTest::addColumn<QList<QVariantMap>>("students");
        QTest::addColumn<QVariantMap>("activity");
        QTest::addColumn<QString>("matched");

        // This learner has no id at the top level. "X9" sits two rawPayload maps down, so the
        // match succeeds only if the search goes into nested payloads.
        const QVariantMap deep{{QStringLiteral("name"), QStringLiteral("Deep")},
                               {QStringLiteral("rawPayload"),
                                QVariantMap{{QStringLiteral("rawPayload"), QVariantMap{{QStringLiteral("externalId"), QStringLiteral("X9")}}}}}};
        QTest::newRow("by slug") << QList<QVariantMap>{worldsLearner("s1", "Ama"), worldsLearner("s2", "Ben")}
                                 << QVariantMap{{QStringLiteral("studentSlug"), QStringLiteral("s2")}} << "Ben";
        QTest::newRow("alias two levels down") << QList<QVariantMap>{worldsLearner("s1", "Ama"), deep}
                                               << QVariantMap{{QStringLiteral("studentAliases"), QVariantList{QStringLiteral("X9")}}}
                                               << "Deep";
        // "s1" is the slug of one learner and the student number of the other. With two candidates
        // the result has to be empty, not the first one found, or a notice could open the wrong
        // child.
        QTest::newRow("two learners carry it")
            << QList<QVariantMap>{worldsLearner("s1", "Ama"), QVariantMap{{QStringLiteral("name"), QStringLiteral("Twin")},
                                                                    {QStringLiteral("studentNumber"), QStringLiteral("s1")}}}
            << QVariantMap{{QStringLiteral("studentSlug"), QStringLiteral("s1")}} << QString();
        // The learner's slug is blank and the activity names nobody. Two missing ids must not
        // count as equal.
        QTest::newRow("no alias") << QList<QVariantMap>{worldsLearner("", "Blank")} << QVariantMap{} << QString();
        // The learner's id is the number 42 and the notice carries the text "42", so ids have to
        // be compared as text.
        QTest::newRow("numeric id") << QList<QVariantMap>{QVariantMap{{QStringLiteral("id"), 42}, {QStringLiteral("name"), QStringLiteral("Num")}}}
                                    << QVariantMap{{QStringLiteral("studentSlug"), QStringLiteral("42")}} << "Num";
    }

    void noticeMatchesExactlyOneLearner()
    {
        QFETCH(QList<QVariantMap>, students);
        QFETCH(QVariantMap, activity);
        const std::optional<QVariantMap> match = linkedStudentForActivity(students, activity);
        // No match is turned into an empty string to fit the table. This stays unambiguous because
        // each learner in the rows has a name.
        QTEST(match ? match->value(QStringLiteral("name")).toString() : QString(), "matched");
    }

    void providerFromTheTenant()
    {
        DashboardWorlds worlds;
        TenantConfig config;
        config.activeTenantId = QStringLiteral("north");
        config.name = QStringLiteral("North Config");
        config.branding.logoUrl = QStringLiteral("https://logos.test/north.png");
        worlds.setTenantConfig(config);
        // Without a context: the configuration's tenant, name and logo.
        LearningProviderIdentity identity = worlds.learningProvider();
        QCOMPARE(identity.tenantId, QStringLiteral("north"));
        QCOMPARE(identity.providerName, QStringLiteral("North Config"));
        QCOMPARE(identity.logoAddress, QStringLiteral("https://logos.test/north.png"));
        // The configuration alone names no centre, so the key falls back to this fixed text even
        // though the tenant is known.
        QCOMPARE(worlds.learningWorldKey(), QStringLiteral("current:linked"));

        // Another tenant's context: its own name, no logo of the configured tenant.
        worlds.setTenantContext(ParentTenantContext(QStringLiteral("south"), QStringLiteral("South"), QStringLiteral("c9"),
                                                    QStringLiteral("c9")));
        identity = worlds.learningProvider();
        QCOMPARE(identity.tenantId, QStringLiteral("south"));
        QCOMPARE(identity.providerName, QStringLiteral("South"));
        QVERIFY(identity.logoAddress.isEmpty());
        // A centre named with its id is skipped for the world name.
        QCOMPARE(identity.centreName, QStringLiteral("South"));
        QCOMPARE(worlds.learningWorldKey(), QStringLiteral("south:c9"));

        // A context read without a name holds the tenant id in its place: that id is never shown;
        // the configured name stands in for the same tenant.
        worlds.setTenantContext(ParentTenantContext::fromJson(
            QJsonObject{{"tenantId", "north"}, {"centreId", "c1"}, {"centreName", "North Reading"}}));
        identity = worlds.learningProvider();
        QCOMPARE(identity.providerName, QStringLiteral("North Config"));
        worlds.setTenantContext(ParentTenantContext::fromJson(QJsonObject{{"tenantId", "t1"}, {"centreId", "c1"}}));
        identity = worlds.learningProvider();
        QVERIFY(identity.providerName != QStringLiteral("t1"));
        // The configuration still belongs to "north", so its name may not stand in for tenant
        // "t1". With nothing else to show, the name stays empty.
        QVERIFY(identity.providerName.isEmpty());
    }

    void providerWorldStatus_data()
    {
        QTest::addColumn<int>("learners");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << 0 << "Connected · No learners linked yet";
        QTest::newRow("one") << 1 << "1 child connected";
        QTest::newRow("two") << 2 << "2 children connected";
    }

    void providerWorldStatus()
    {
        QFETCH(int, learners);
        DashboardWorlds worlds;
        // Without a tenant context there is no connected provider, and the result is an empty
        // optional, not a world with blank fields.
        QVERIFY(!worlds.providerWorld(m_copy));
        worlds.setTenantContext(worldsContext());
        QList<QVariantMap> students;
        for (int index = 0; index < learners; ++index)
            students << worldsLearner(QStringLiteral("s%1").arg(index), QStringLiteral("Kid %1").arg(index));
        worlds.setStudents(students);
        const std::optional<LearningWorld> world = worlds.providerWorld(m_copy);
        QVERIFY(world);
        QTEST(world->status, "status");
        QCOMPARE(world->key, QStringLiteral("north:c1"));
        QCOMPARE(world->name, QStringLiteral("Hill Centre"));
        QStringList keys;
        // Learners come first, in list order, then the provider's own actions. Two learners give
        // child:s0, child:s1, schedule, invoices, details, so index 2, the number of learners, is
        // the schedule and index 3 the invoices.
        for (int index = 0; index < learners; ++index)
            keys << QStringLiteral("child:s%1").arg(index);
        keys << QStringLiteral("schedule") << QStringLiteral("invoices") << QStringLiteral("details");
        QCOMPARE(worldsActionKeys(*world), keys);
        QCOMPARE(world->actions.at(learners).title, QStringLiteral("Family schedule"));
        QCOMPARE(world->actions.at(learners).subtitle, QStringLiteral("Shared lesson times"));
        QCOMPARE(world->actions.at(learners + 1).subtitle, QStringLiteral("From Hill Centre"));

        // A tenant without the roster module has no family schedule.
        TenantConfig config;
        config.modules.roster = false;
        worlds.setTenantConfig(config);
        keys.removeAll(QStringLiteral("schedule"));
        // The world is built again from the current settings. Only the schedule may disappear; the
        // other actions keep their order.
        QCOMPARE(worldsActionKeys(*worlds.providerWorld(m_copy)), keys);
    }

    void childWorldFollowsTheModules_data()
    {
        QTest::addColumn<bool>("evaluations");
        QTest::addColumn<QStringList>("actions");
        // One flag switches both modules, so reports and schedule come and go together, while
        // invoices depend on neither.
        QTest::newRow("evaluations and roster on") << true << QStringList{"reports", "schedule", "invoices"};
        QTest::newRow("both off") << false << QStringList{"invoices"};
    }

    void childWorldFollowsTheModules()
    {
        QFETCH(bool, evaluations);
        DashboardWorlds worlds;
        TenantConfig config;
        config.modules.evaluations = evaluations;
        config.modules.roster = evaluations;
        // The value is opaque black, which adds nothing to the blend, so each channel of the
        // accent is 65 % of the light blue's. A channel of 255 gives 165.75, which rounds to 166;
        // the check below allows one step either way for rounding.
        config.branding.primaryColor = 0xFF000000;
        worlds.setTenantConfig(config);
        worlds.setTenantContext(worldsContext());
        // There is no slug, so the student number serves as the id, and the spaces around it have
        // to be trimmed: " 77 " ends up as "77" in the key.
        const QVariantMap ama{{QStringLiteral("studentNumber"), QStringLiteral(" 77 ")}, {QStringLiteral("name"), QStringLiteral("Ama")}};
        const LearningWorld world = worlds.childWorld(ama, m_copy);
        QTEST(worldsActionKeys(world), "actions");
        QCOMPARE(world.key, QStringLiteral("north:c1:77"));
        QCOMPARE(world.learnerName, QStringLiteral("Ama"));
        QCOMPARE(world.status, QStringLiteral("Connected learning"));
        QCOMPARE(world.actions.last().subtitle, QStringLiteral("From Hill Centre"));
        if (evaluations) {
            QCOMPARE(world.actions.first().subtitle, QStringLiteral("Shared progress for Ama"));
            QCOMPARE(world.actions.at(1).title, QStringLiteral("Schedule"));
            QCOMPARE(world.actions.at(1).subtitle, QStringLiteral("Lesson times for Ama"));
        }
        // Black at 35 % over the light blue.
        QVERIFY(qAbs(world.accent.red() - 101) <= 1 && qAbs(world.accent.green() - 143) <= 1
                && qAbs(world.accent.blue() - 166) <= 1);
        QVERIFY(!world.needsAttention);
    }

    void activeLessonMakesTheWorldReady()
    {
        DashboardWorlds worlds;
        // The count is asked for by slug each time a world is built. One lesson for "s1" changes
        // that learner's status and attention, while zero for "s2" leaves the usual status.
        worlds.setActiveLessonCount([](const QString &slug) { return slug == QLatin1String("s1") ? 1 : 0; });
        const LearningWorld world = worlds.childWorld(worldsLearner("s1", "Ama"), m_copy);
        QCOMPARE(world.status, QStringLiteral("A lesson is ready"));
        QVERIFY(world.needsAttention);
        QCOMPARE(worlds.childWorld(worldsLearner("s2", "Ben"), m_copy).status, QStringLiteral("Connected learning"));
    }

    void unreadNoticeLightsTheLearnerAndFollowsTheLearnerList()
    {
        DashboardWorlds worlds;
        worlds.setTenantContext(worldsContext());
        worlds.setStudents({worldsLearner("s1", "Ama")});
        // None of these may light a learner yet: the invoice is unread but names a learner who is
        // not linked, the message is unread but of a kind that does not count, and the report is
        // already read.
        worlds.setInboxItems({worldsNotice("s2", "invoice"), worldsNotice("s1", "message"), worldsNotice("s1", "report", false)});
        QVERIFY(!worlds.providerNeedsAttention(QStringLiteral("s1")));
        QVERIFY(!worlds.providerNeedsAttention(QStringLiteral("s2")));
        QVERIFY(!worlds.providerNeedsAttention(QString()));

        // The learner the unread invoice names arrives: the cache is built again.
        worlds.setStudents({worldsLearner("s1", "Ama"), worldsLearner("s2", "Ben")});
        QVERIFY(worlds.providerNeedsAttention(QStringLiteral("s2")));
        // One learner with an unread notice is enough to make the whole provider's world ask for
        // attention.
        QVERIFY(worlds.providerWorld(m_copy)->needsAttention);

        // Replaced by a list where the alias names two learners: it counts for nobody.
        worlds.setStudents({worldsLearner("s2", "Ben"), QVariantMap{{QStringLiteral("externalId"), QStringLiteral("s2")}}});
        QVERIFY(!worlds.providerNeedsAttention(QStringLiteral("s2")));
    }

    void learnerActionOpensTheChildWorld()
    {
        Navigator navigator{RouteTable{}};
        auto *home = new QWidget;
        ErrorZone::launch(navigator.push(home));
        navigator.show();
        DashboardWorlds worlds;
        // The worlds are given a widget and not the navigator itself, so the widget is pushed
        // first and the navigator can be reached through it.
        worlds.setContext(home);
        worlds.setTenantContext(worldsContext());
        worlds.setStudents({worldsLearner("s1", "Ama")});
        const std::optional<LearningWorld> world = worlds.providerWorld(m_copy);
        QCOMPARE(world->actions.first().title, QStringLiteral("Ama"));
        world->actions.first().action();
        // The top page is read without waiting, so the action has to push the learner's world
        // before it returns.
        auto *screen = qobject_cast<LearningWorldScreen *>(navigator.topPage());
        QVERIFY(screen);
        QCOMPARE(screen->world().key, QStringLiteral("north:c1:s1"));
        QCOMPARE(screen->world().learnerName, QStringLiteral("Ama"));
    }

    void studentInvoicesOpenAndRefreshOnClose()
    {
        Navigator navigator{RouteTable{}};
        auto *home = new QWidget;
        ErrorZone::launch(navigator.push(home));
        DashboardWorlds worlds;
        worlds.setContext(home);
        QStringList opened;
        int refreshed = 0;
        DashboardWorlds::Hooks hooks;
        // The hook only builds the page and notes what it was asked for; pushing the page is left
        // to openStudentInvoices, which the navigator's depth shows below.
        hooks.studentInvoicesPage = [&opened](const QString &slug, const QString &name) {
            opened << slug + QLatin1Char('/') + name;
            return new QWidget;
        };
        hooks.refreshInvoiceCounts = [&refreshed] { ++refreshed; };
        worlds.setHooks(hooks);

        // A learner with a blank slug has no invoices to ask for. The depth stays at 1 and the
        // hook is not called, as the list of opened pages later holds the second learner only.
        ErrorZone::launch(worlds.openStudentInvoices(worldsLearner("", "Nobody")));
        QCOMPARE(navigator.depth(), 1);
        ErrorZone::launch(worlds.openStudentInvoices(worldsLearner("s1")));
        // This learner has no name, so the page is given "Your child" in its place, next to the
        // slug "s1".
        QCOMPARE(opened, QStringList{"s1/Your child"});
        QCOMPARE(navigator.depth(), 2);
        // Opening the page must not refresh the counts; that is due only when the page has been
        // closed.
        QCOMPARE(refreshed, 0);
        navigator.pop();
        // The refresh follows once the task that opened the page learns of its closing, which may
        // be after pop returns, so it is waited for.
        QVERIFY(detail::spinUntil([&] { return refreshed == 1; }, 5000));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentDashboardWorldsTest)
#include "parent_dashboard_worlds_test.moc"
