/*
 * Opens the parent home under different sessions, stored rows and gateway answers and checks what
 * the load leaves in the state, in the device database and on the screen. A test first prepares
 * the session, the preferences and the learners' answer, then opens the home and waits for it to
 * settle before it looks at the result. The guardian's row id in the preferences links these
 * places: it is used to read the parent row back from the database and to compare it with the one
 * in the state.
 */
#include "log_capture.h"
#include "data/database/arcade_rows.h"
#include "data/database/learner_rows.h"
#include "parent_dashboard_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/ui/kestrova_copy.h"

#include <QTest>

namespace {

// The slug and name are inserted last and win over the same keys in extra, which is taken by
// value, so the caller's object stays as it was.
QJsonObject learner(const QString &slug, const QString &name, QJsonObject extra = {})
{
    extra.insert("slug", slug);
    extra.insert("name", name);
    return extra;
}

// Reads the database and not the state, so a test can tell that the row was really stored and not
// just shown.
std::optional<QVariantMap> parentRow(qint64 id)
{
    return awaitTask(LearnerRows::getParentById(id));
}

} // namespace

class ParentDashboardLoadTest : public QObject
{
    Q_OBJECT

    ParentDashboardFixture f;

    // Gives -1 when no guardian is remembered, so a test that reads the row without one looks up
    // an id it never created.
    qint64 guardianId() const { return Preferences::instance().getInt(ParentDashboardFixture::kGuardianKey).value_or(-1); }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A public parent has no learners to ask for, so neither the learner list nor the mapping is
    // requested. The load still creates a named parent row, remembers its id and ends ready.
    void aPublicParentAsksNoGatewayAndStillGetsItsRow()
    {
        ParentDashboardFixture::writeSession(QStringLiteral("public_parent"), QStringLiteral("public"), QStringLiteral("Pat Public"));
        f.open();
        QVERIFY(f.settled());
        QVERIFY(f.state().refresh().ready());
        QCOMPARE(f.learnerRequests(), 0);
        QCOMPARE(f.service.requestCount(ParentDashboardFixture::kMapping), 0);
        QVERIFY(f.state().students().isEmpty());
        const std::optional<QVariantMap> row = parentRow(guardianId());
        QVERIFY(row);
        QCOMPARE(row->value("name").toString(), QStringLiteral("Pat Public"));
        // The state must hold the remembered row itself, not a second one with the same name.
        QCOMPARE(f.state().parentRow()->value("id").toLongLong(), guardianId());
    }

    void theSavedListShowsBeforeAFailingGatewayAndStays()
    {
        f.answerLearners(QJsonArray{learner("ana", "Ana")});
        f.open();
        QVERIFY(f.settled());
        QCOMPARE(f.shownSlugs(), QStringList{QStringLiteral("ana")});
        QVERIFY(!f.state().savedPlayers());
        // Waits until the first opening has sent its mapping, which happens after the home has
        // settled, before the second opening begins.
        QTRY_COMPARE_WITH_TIMEOUT(f.service.requestCount(ParentDashboardFixture::kMapping, "POST"), 1, 10000);

        // A failure that is held back gives two moments to check: the saved list while nothing has
        // been answered, and the same list once the 503 has arrived.
        f.answerLearners(FakeReply::json(QJsonObject{{"error", "down"}}, 503).heldUntilReleased());
        f.navigator->pop();
        AcceptedParentDashboardScreen *screen = f.open();
        // One request for each opening. From here on the second load is known to be waiting for
        // the gateway.
        QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), 2, 10000);
        // The saved copy is on screen while the gateway has not answered.
        QCOMPARE(f.shownSlugs(), QStringList{QStringLiteral("ana")});
        QVERIFY(f.state().savedPlayers());
        QVERIFY(f.state().refresh().ready());
        QTRY_VERIFY(screen->home());

        QCOMPARE(f.service.backend().releaseHeld(), 1);
        QVERIFY(f.settled());
        QCOMPARE(f.shownSlugs(), QStringList{QStringLiteral("ana")});
        // The failure does not clear the list, and the players stay marked as saved. The message
        // tells the parent so, in place of a load error.
        QVERIFY(f.state().savedPlayers());
        QCOMPARE(f.state().refreshMessage(), KestrovaCopy().text(QStringLiteral("provider.savedPlayers")));
    }

    void fetchedLearnersAreStoredAndLaidOverTheDeviceRows()
    {
        LogCapture log;
        // Ana's fetched name differs from plain "Ana", so the names checked below show that the
        // fetched value is the one laid on top.
        f.answerLearners(QJsonArray{learner("ben", "Ben"), learner("ana", "Ana Fetched")});
        f.open();
        QVERIFY(f.settled());
        // One row per learner, each device row carrying its own keys under the fetched values.
        QCOMPARE(f.state().students().size(), 2);
        QStringList names;
        for (const QVariantMap &row : f.state().students()) {
            names << row.value("name").toString();
            // The fetched learners carry no id, so finding one shows that the device row is
            // underneath.
            QVERIFY(row.contains("id"));
        }
        // Sorted because this test makes no claim about the order of the learners.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Ana Fetched"), QStringLiteral("Ben")}));
        QVERIFY2(log.contains(QStringLiteral("💾 Guardian dashboard upserted 2/2 students")), qPrintable(log.messages().join('\n')));
        QCOMPARE(awaitTask(LearnerRows::getStudentsBySlugs({QStringLiteral("ana"), QStringLiteral("ben")})).size(), 2);
    }

    // A learner without a centre of its own is stored at the account's centre, one with its own
    // keeps it, whatever their order in the list.
    void eachLearnerIsStoredAtItsOwnCentreElseTheAccounts()
    {
        LogCapture log;
        // Learners with and without a centre take turns, so a centre carried over from ben would
        // show up at cy, and the account's centre would show up at dee.
        f.answerLearners(QJsonArray{learner("ana", "Ana"), learner("ben", "Ben", {{"franchise_id", "far-centre"}}),
                                    learner("cy", "Cy"), learner("dee", "Dee", {{"franchise_id", "far-centre"}})});
        f.open();
        QVERIFY(f.settled());
        QVERIFY2(log.contains(QStringLiteral("💾 Guardian dashboard upserted 4/4 students")), qPrintable(log.messages().join('\n')));
        const QString account = f.state().franchiseId().value_or(QString());
        // These two checks give the comparison below its meaning: with an empty account centre, or
        // one equal to "far-centre", a mix-up would go unseen.
        QVERIFY(!account.isEmpty());
        QVERIFY(account != QLatin1String("far-centre"));
        QHash<QString, QString> centres;
        for (const QVariantMap &row : awaitTask(LearnerRows::getStudentsBySlugs({"ana", "ben", "cy", "dee"})))
            centres.insert(row.value("slug").toString(), row.value("franchise_id").toString());
        QCOMPARE(centres, (QHash<QString, QString>{{"ana", account}, {"ben", "far-centre"}, {"cy", account}, {"dee", "far-centre"}}));
    }

    void theGuardianIsNamedFromTheLearners_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("name");
        // The pair is joined with a space, a single key is trimmed, half a pair is used alone, and
        // with none of these fields the name is "Guardian".
        QTest::newRow("parent name pair") << QJsonObject{{"parent_name", "Sam"}, {"parent_surname", "Lee"}} << "Sam Lee";
        QTest::newRow("single key") << QJsonObject{{"guardianFullName", " Kim Ray "}} << "Kim Ray";
        QTest::newRow("half a pair") << QJsonObject{{"parent_name", "Sam"}} << "Sam";
        QTest::newRow("nothing") << QJsonObject{} << "Guardian";
    }

    void theGuardianIsNamedFromTheLearners()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, name);
        // The third argument is where other tests pass the parent's name. It is left out here, so
        // the name has to come from the learner's fields.
        ParentDashboardFixture::writeSession(QStringLiteral("guardian"), QStringLiteral("c1"), QString());
        f.answerLearners(QJsonArray{learner("ana", "Ana", fields)});
        f.open();
        QVERIFY(f.settled());
        QCOMPARE(parentRow(guardianId())->value("name").toString(), name);
    }

    void theRememberedGuardianRowIsRenamedAndLinked()
    {
        const qint64 id = awaitTask(LearnerRows::insertParent({{"name", "Old Name"}, {"updated_at", "2020-01-01T00:00:00"}}));
        // Makes the old row the remembered guardian before the home opens. The load must then
        // update this row, which the unchanged id below confirms, and not add another.
        Preferences::instance().setInt(ParentDashboardFixture::kGuardianKey, id);
        f.open();
        QVERIFY(f.settled());
        QCOMPARE(guardianId(), id);
        const std::optional<QVariantMap> row = parentRow(id);
        QCOMPARE(row->value("name").toString(), QStringLiteral("Parent One"));
        // Comparing text is enough here, as ISO timestamps of this form sort in the order of time.
        QVERIFY(row->value("updated_at").toString() > QStringLiteral("2020-01-01T00:00:00"));
        QCOMPARE(row->value("franchise_id").toString(), QStringLiteral("c1"));
        QCOMPARE(f.state().parentRow()->value("name").toString(), QStringLiteral("Parent One"));
    }

    void withoutASessionTheRouteParentIsLoadedFromTheDevice()
    {
        awaitTask(SessionStorage().clear());
        const qint64 id = awaitTask(LearnerRows::insertParent({{"name", "Local Parent"}}));
        // The player hangs on the parent alone and no learner is stored, so the one child summary
        // below is built from the player, with "Zed" taken from its screen name.
        awaitTask(ArcadeRows::insertArcadePlayer({{"parent_id", id}, {"screen_name", "Zed"}}));
        // The parent's id comes only through the route arguments; the direct parameter is left
        // unset.
        f.open(std::nullopt, QVariantMap{{"parentId", id}});
        QVERIFY(f.settled());
        QVERIFY(f.state().refresh().ready());
        QCOMPARE(f.learnerRequests(), 0);
        QCOMPARE(f.state().parentRow()->value("name").toString(), QStringLiteral("Local Parent"));
        QCOMPARE(f.state().arcadePlayers().size(), 1);
        const QList<FamilyChildSummary> children = f.state().childSummaries();
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.first().name, QStringLiteral("Zed"));
        QCOMPARE(children.first().worldName, QStringLiteral("Kestrova player"));
    }

    void withoutParentOrSessionTheLoadFails()
    {
        awaitTask(SessionStorage().clear());
        f.open();
        QVERIFY(f.settled());
        // Two texts for one failure: the state keeps the precise cause, while refreshMessage()
        // gives the general wording for a home that has nothing to show.
        QCOMPARE(f.state().refresh().lastErrorMessage(), QStringLiteral("No parent linked. Please log in again."));
        QVERIFY(f.state().failedWithoutData());
        QCOMPARE(f.state().refreshMessage(), QStringLiteral("Couldn’t load your family. Please try again."));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentDashboardLoadTest)
#include "parent_dashboard_load_test.moc"
