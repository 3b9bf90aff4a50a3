/*
 * Checks the dashboard's row helpers as plain functions, with no window: merging fetched and
 * device rows, naming the guardian, matching a family player and naming the learning provider. The
 * cases are JSON text, which rowsOf() and rowOf() turn into the variant maps the helpers take, so
 * a case reads as the data itself. Qt Test runs a slot once per row of its _data partner, which
 * must declare the columns before adding rows. A helper with no answer is shown as "-", so one
 * string column covers both outcomes.
 */
#include "test_environment.h"

#include "features/family/public/parent_dashboard/parent_tenant_context.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that doesn't parse gives a null document, whose array is empty, so a typo in a case shows
// up as missing rows and not as a parse error.
QList<QVariantMap> rowsOf(const char *text)
{
    // The loop below is sound although the document is a temporary: array() returns by value, and
    // the range-for keeps that array alive.
    QList<QVariantMap> rows;
    for (const QJsonValue &value : QJsonDocument::fromJson(text).array())
        rows << value.toObject().toVariantMap();
    return rows;
}

QVariantMap rowOf(const char *text)
{
    return QJsonDocument::fromJson(text).object().toVariantMap();
}

} // namespace

class ParentDashboardRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergeRows_data()
    {
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("rows");

        // Slugs match whatever their case: fetched "A" lands on device "a", takes over slug and
        // name, adds grade 3 and keeps the device's id 1. The merged row stays in the device's
        // position, x is untouched, then b and c follow in fetched order.
        QTest::newRow("device row overlaid, fetched-only appended in order")
            << R"([{"slug":"b","name":"Ben"},{"slug":"A","name":"Ana new","grade":3},{"slug":"c"}])"
            << R"([{"slug":"a","name":"Ana old","id":1},{"slug":"x","id":2}])"
            << R"([{"slug":"A","name":"Ana new","grade":3,"id":1},{"slug":"x","id":2},{"slug":"b","name":"Ben"},{"slug":"c"}])";
        // Surrounding spaces are ignored as well as case. The later fetched row wins, and its slug
        // comes out as written, trailing space included.
        QTest::newRow("two slugs differing in case are one learner")
            << R"([{"slug":"Sam","name":"first"},{"slug":"sam ","name":"second"}])" << "[]"
            << R"([{"slug":"sam ","name":"second"}])";
        // With an empty device list the fetched rows pass through, even one that has no slug to
        // match on.
        QTest::newRow("device holds none") << R"([{"studentNumber":"n1"}])" << "[]" << R"([{"studentNumber":"n1"}])";
        // Once the device has rows, a fetched row without a slug is dropped, not appended.
        QTest::newRow("no fetched slug: device rows as read") << R"([{"name":"no slug"}])" << R"([{"slug":"d"}])"
                                                              << R"([{"slug":"d"}])";
    }

    void mergeRows()
    {
        QFETCH(QString, fetched);
        QFETCH(QString, device);
        QFETCH(QString, rows);
        QList<QVariantMap> merged = mergeDashboardRows(rowsOf(fetched.toUtf8().constData()), rowsOf(device.toUtf8().constData()));
        // Comparing as JSON arrays makes row order count, while key order inside a row doesn't.
        QJsonArray actual;
        for (const QVariantMap &row : merged)
            actual << QJsonObject::fromVariantMap(row);
        QCOMPARE(actual, QJsonDocument::fromJson(rows.toUtf8()).array());
    }

    void guardianName_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("name"); // "-" for none

        QTest::newRow("parent pair") << R"([{"parent_name":" Sam ","parent_surname":"Lee"}])" << "[]" << "Sam Lee";
        // A surname of one space counts as missing, so the pair is rejected as a whole and
        // guardianName is used alone.
        QTest::newRow("half pair falls to single key") << R"([{"guardianName":"Mia","guardianSurname":" "}])" << "[]" << "Mia";
        QTest::newRow("pair before single key") << R"([{"parent":"P","guardianFirstName":"A","guardianLastName":"B"}])" << "[]" << "A B";
        // The search goes on past a row that names no guardian: id 1 is skipped and the second
        // linked row answers before the centre list is tried.
        QTest::newRow("linked first") << R"([{"id":1},{"parentFullName":"Linked"}])" << R"([{"guardian":"Centre"}])" << "Linked";
        QTest::newRow("then centre learners") << R"([{"id":1}])" << R"([{"guardian":" Centre "}])" << "Centre";
        // A bare "name" is the child's own and must not be taken for the guardian's.
        QTest::newRow("none") << R"([{"name":"child"}])" << "[]" << "-";
    }

    void guardianName()
    {
        QFETCH(QString, linked);
        QFETCH(QString, centre);
        QFETCH(QString, name);
        const std::optional<QString> resolved =
            resolveGuardianDisplayName(rowsOf(linked.toUtf8().constData()), rowsOf(centre.toUtf8().constData()));
        // An empty string returned in place of nullopt would fail the "none" row, because only
        // nullopt becomes "-".
        QCOMPARE(resolved.value_or(QStringLiteral("-")), name);
    }

    void familyPlayerMatch_data()
    {
        QTest::addColumn<QString>("players");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("playerId"); // "-" for none

        // Fields common to every player in the cases, kept as an object body without braces so
        // that list() can join the distinguishing fields on.
        const QString base = R"("displayName":"K","language":"en","homeRewardsVersion":1,"progress":{})";
        const auto list = [&base](std::initializer_list<const char *> players) {
            QStringList items;
            for (const char *player : players)
                items << QStringLiteral("{") + base + QLatin1Char(',') + QLatin1String(player) + QLatin1Char('}');
            return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        };
        // The row's slug is trimmed to "s1". It differs from the current slug "new" but is among
        // the aliases, which is enough.
        QTest::newRow("alias match") << list({R"("playerId":"p1","sourceKind":"student","centreId":"c1","studentSlug":"new","studentAliases":["s1"])"})
                                     << R"({"slug":" s1 "})" << true << "p1";
        QTest::newRow("other centre") << list({R"("playerId":"p1","sourceKind":"student","centreId":"c2","studentSlug":"s1")"})
                                      << R"({"slug":"s1"})" << true << "-";
        // p1 matches by slug and p2 by alias. An ambiguous match gives no player rather than the
        // first one found.
        QTest::newRow("two candidates") << list({R"("playerId":"p1","sourceKind":"student","centreId":"c1","studentSlug":"s1")",
                                                 R"("playerId":"p2","sourceKind":"student","centreId":"c1","studentAliases":["s1"])"})
                                        << R"({"slug":"s1"})" << true << "-";
        // Unlike the merge above, player matching keeps case: "S1" is not "s1".
        QTest::newRow("case-sensitive") << list({R"("playerId":"p1","sourceKind":"student","centreId":"c1","studentSlug":"S1")"})
                                        << R"({"slug":"s1"})" << true << "-";
        // An unlinked row is matched through cloud_id against personal players, so the student p2
        // is passed over although its slug is also "L9".
        QTest::newRow("personal by cloud_id") << list({R"("playerId":"p1","sourceKind":"personal","personalLocalId":"L9")",
                                                       R"("playerId":"p2","sourceKind":"student","centreId":"c1","studentSlug":"L9")"})
                                              << R"({"slug":"L9","cloud_id":"L9"})" << false << "p1";
        // The slug is no substitute for a missing cloud_id, even when it equals the personal id.
        QTest::newRow("personal without cloud_id") << list({R"("playerId":"p1","sourceKind":"personal","personalLocalId":"L9")"})
                                                   << R"({"slug":"L9"})" << false << "-";
    }

    void familyPlayerMatch()
    {
        QFETCH(QString, players);
        QFETCH(QString, row);
        QFETCH(bool, linked);
        QFETCH(QString, playerId);
        QList<FamilyPlayer> list;
        for (const QJsonValue &value : QJsonDocument::fromJson(players.toUtf8()).array())
            list << FamilyPlayer::fromJson(value.toObject());
        // The centre is fixed at "c1" for every row, which is why the player in "c2" finds no
        // match.
        const std::optional<FamilyPlayer> match =
            familyDisplayPlayer(list, rowOf(row.toUtf8().constData()), linked, QStringLiteral("c1"));
        QCOMPARE(match ? match->playerId() : QStringLiteral("-"), playerId);
    }

    void worldName_data()
    {
        QTest::addColumn<QString>("centreName"); // "-" for no centre record
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QString>("name");

        QTest::newRow("centre record") << " North " << true << "North";
        // A record name equal to the tenant id "t1" is not shown as a name; the context's "Bright
        // Minds" is used instead.
        QTest::newRow("centre record named with the tenant id") << "t1" << true << "Bright Minds";
        QTest::newRow("blank centre names") << "  " << false << "Your learning provider";
        QTest::newRow("no record, context") << "-" << true << "Bright Minds";
    }

    void worldName()
    {
        QFETCH(QString, centreName);
        QFETCH(bool, withContext);
        QFETCH(QString, name);
        QVariantMap record;
        // "-" leaves the record without a name key, which differs from the blank-name row, where
        // the key exists but holds spaces.
        if (centreName != QLatin1String("-"))
            record.insert(QStringLiteral("name"), centreName);
        std::optional<ParentTenantContext> context;
        if (withContext)
            context = ParentTenantContext(QStringLiteral("t1"), QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral(" "),
                                          std::nullopt);
        // Rows that expect "Bright Minds" swap in a context carrying that name. The "North" row
        // keeps the first context, so its answer has to come from the record.
        if (withContext && name == QLatin1String("Bright Minds"))
            context = ParentTenantContext(QStringLiteral("t1"), QStringLiteral("Bright Minds"), QStringLiteral("c1"),
                                          QStringLiteral("c1"));
        QCOMPARE(learningWorldName(record, context), name);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ParentDashboardRowsTest)
#include "parent_dashboard_rows_test.moc"
