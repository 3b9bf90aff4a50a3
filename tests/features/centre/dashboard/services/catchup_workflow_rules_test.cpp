/*
 * Checks the merge rules for catch-up rows on plain in-memory data, with no database or network.
 * Small builders make one row as the device, the remote API or an earlier merge would hold it, and
 * a case overrides just the keys it is about. normalizeCatchup() brings a row to one set of
 * snake_case keys, and reconcileCatchupWorkflow() joins device, cached and remote lists into one
 * row per lesson. The cases cover how fields are read, when two rows count as the same lesson, and
 * which side wins in a merged row.
 */
#include "test_environment.h"

#include "features/centre/dashboard/services/catchup_workflow.h"

#include <QTest>

namespace {

QVariantMap deviceRow(qint64 id, const QVariantMap &extra = {})
{
    // remote_assignment_id is present but null, as for a request with no remote assignment yet.
    // The defaults describe the same lesson as those of remoteRow(), so the two pair up unless an
    // extra changes that.
    QVariantMap row{{"id", id},          {"franchise_id", "c1"}, {"day", "2026-03-04"}, {"slot", "08:00"},
                    {"student_slug", "kid"}, {"target", "center"}, {"status", "assigned"},
                    {"assigned_at", "2026-03-04T08:00:00"}, {"remote_assignment_id", QVariant::fromValue(nullptr)}};
    // insert() replaces an existing key, so extra wins over the defaults. An empty string or a
    // null variant replaces too, which lets a case blank out a day or a target.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QVariantMap remoteRow(const QVariant &id, const QVariantMap &extra = {})
{
    QVariantMap row{{"id", id}, {"studentSlug", "kid"}, {"day", "2026-03-04"}, {"slot", "08:00"}, {"target", "center"},
                    {"status", "assigned"}, {"assignedAt", "2026-03-04T08:00:00"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A row as an earlier merge saved it.
QVariantMap cachedRow(const QString &status, const QVariantMap &extra = {})
{
    // Extras go in after the normalising, so they must use the normalised names (student_slug, not
    // studentSlug) and reach the merge as given. The fixed id 7 makes the row share its remote id
    // with remoteRow(7) unless a case blanks it.
    QVariantMap row = normalizeCatchup(remoteRow(7, {{"status", status}}));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

class CatchupWorkflowRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three rows differ in slot, so nothing joins and each shows one form of the key: a remote
    // id gives remote:42, a local id alone gives local:5, and a row with neither gets a JSON array
    // of slug, target, day and slot.
    void workflowKeys()
    {
        const QList<QVariantMap> merged = reconcileCatchupWorkflow(
            {deviceRow(5, {{"slot", "10:00"}})},
            {QVariantMap{{"student_slug", "kid"}, {"target", "home"}, {"day", "2026-03-05"}, {"slot", "09:00"}, {"remote_id", ""}}},
            {remoteRow(42, {{"slot", "11:00"}})});
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged.at(0).value("workflow_key").toString(), "[\"kid\",\"home\",\"2026-03-05\",\"09:00\"]");
        QCOMPARE(merged.at(1).value("workflow_key").toString(), "local:5");
        QCOMPARE(merged.at(1).value("remote_id").toString(), "");
        QCOMPARE(merged.at(2).value("remote_id").toString(), "42");
        QCOMPARE(merged.at(2).value("workflow_key").toString(), "remote:42");
    }

    // Case and outer spaces don't matter for known words, and an empty status counts as assigned.
    // An unknown word such as archived passes through instead of falling back to a default.
    void statuses_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("status");
        QTest::newRow("done") << "Done" << "completed";
        QTest::newRow("started") << "STARTED" << "in_progress";
        QTest::newRow("viewed") << "viewed" << "assigned";
        QTest::newRow("sent") << " sent " << "assigned";
        QTest::newRow("empty") << "" << "assigned";
        QTest::newRow("archived") << "archived" << "archived";
    }

    void statuses()
    {
        QFETCH(QString, given);
        QFETCH(QString, status);
        QCOMPARE(normalizeCatchup(remoteRow(1, {{"status", given}})).value("status").toString(), status);
    }

    // The local column says whether the row is read as a device row. There id is the local id and
    // the remote id comes from remote_assignment_id; in a remote row id is the remote id itself.
    void normalisedFields_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("at home flag wins over target") << deviceRow(1, {{"is_do_at_home", 1}}) << true << "target" << QVariant("home");
        QTest::newRow("do-at-home") << remoteRow(1, {{"target", "Do-At-Home"}}) << false << "target" << QVariant("home");
        QTest::newRow("centre spelling") << remoteRow(1, {{"target", "centre"}}) << false << "target" << QVariant("center");
        // The flag counts on the row itself but not inside the payload: a null target with a
        // payload flag of 1 still gives the default, center.
        QTest::newRow("payload flag ignored")
            << remoteRow(1, {{"target", QVariant()}, {"payload", QVariantMap{{"is_do_at_home", 1}}}}) << false << "target" << QVariant("center");
        QTest::newRow("payload text parsed")
            << remoteRow(1, {{"payload", "{\"title\":\"Owl\",\"slot\":\"x\"}"}}) << false << "payload"
            << QVariant(QVariantMap{{"title", "Owl"}, {"slot", "x"}});
        QTest::newRow("broken payload") << remoteRow(1, {{"payload", "{broken"}}) << false << "payload" << QVariant(QVariantMap());
        QTest::newRow("slug from payload")
            << QVariantMap{{"id", 3}, {"payload", QVariantMap{{"student_slug", " kid-p "}}}} << false << "student_slug" << QVariant("kid-p");
        QTest::newRow("assigned falls back to created")
            << QVariantMap{{"created_at", "2026-03-01T10:00:00"}} << false << "assigned_at" << QVariant("2026-03-01T10:00:00");
        QTest::newRow("completed falls back to submitted")
            << QVariantMap{{"payload", QVariantMap{{"submittedAt", "2026-03-02"}}}} << false << "completed_at" << QVariant("2026-03-02");
        // Slug and times may be filled from the payload, but the remote id may not, since it
        // decides which rows belong together. Without one on the row the result is empty text.
        QTest::newRow("remote id never from payload")
            << QVariantMap{{"payload", QVariantMap{{"remote_id", "p"}, {"id", "p"}}}} << false << "remote_id" << QVariant("");
        QTest::newRow("remote id untrimmed") << remoteRow(" 9 ") << false << "remote_id" << QVariant(" 9 ");
        QTest::newRow("device remote id") << deviceRow(4, {{"remote_assignment_id", "r4"}}) << true << "remote_id" << QVariant("r4");
        QTest::newRow("device local id") << deviceRow(4) << true << "local_id" << QVariant(4);
        QTest::newRow("other keys stay") << remoteRow(1, {{"title", "Owl"}}) << false << "title" << QVariant("Owl");
    }

    void normalisedFields()
    {
        QFETCH(QVariantMap, row);
        QFETCH(bool, local);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QCOMPARE(normalizeCatchup(row, local).value(key), value);
    }

    void sameLesson_data()
    {
        QTest::addColumn<QList<QVariantMap>>("device");
        QTest::addColumn<QList<QVariantMap>>("remote");
        QTest::addColumn<int>("rows");
        // Assigned times may differ a little: 90 seconds still joins two device rows and 180
        // seconds does not, so the limit lies between them. A time that can't be parsed doesn't
        // keep rows apart.
        QTest::newRow("90 s apart") << QList<QVariantMap>{deviceRow(1), deviceRow(2, {{"assigned_at", "2026-03-04T08:01:30"}})}
                                    << QList<QVariantMap>() << 1;
        QTest::newRow("3 min apart") << QList<QVariantMap>{deviceRow(1), deviceRow(2, {{"assigned_at", "2026-03-04T08:03:00"}})}
                                     << QList<QVariantMap>() << 2;
        QTest::newRow("unparsable time") << QList<QVariantMap>{deviceRow(1), deviceRow(2, {{"assigned_at", "soon"}})}
                                         << QList<QVariantMap>() << 1;
        QTest::newRow("other slot") << QList<QVariantMap>{deviceRow(1), deviceRow(2, {{"slot", "09:00"}})} << QList<QVariantMap>() << 2;
        // An empty day doesn't match another empty day, so rows without a day are not collapsed
        // into one.
        QTest::newRow("no day") << QList<QVariantMap>{deviceRow(1, {{"day", ""}}), deviceRow(2, {{"day", ""}})}
                                << QList<QVariantMap>() << 2;
        // Different remote ids keep rows apart even though student, day, slot, target and time all
        // agree.
        QTest::newRow("two remote ids on one slot") << QList<QVariantMap>() << QList<QVariantMap>{remoteRow(7), remoteRow(8)} << 2;
        QTest::newRow("home and class") << QList<QVariantMap>{deviceRow(1), deviceRow(2, {{"target", "home"}})} << QList<QVariantMap>() << 2;
        QTest::newRow("empty slug dropped") << QList<QVariantMap>{deviceRow(1, {{"student_slug", " "}})} << QList<QVariantMap>() << 0;
        QTest::newRow("device bound by remote") << QList<QVariantMap>{deviceRow(1)} << QList<QVariantMap>{remoteRow(7)} << 1;
    }

    void sameLesson()
    {
        QFETCH(QList<QVariantMap>, device);
        QFETCH(QList<QVariantMap>, remote);
        QFETCH(int, rows);
        QCOMPARE(reconcileCatchupWorkflow(device, {}, remote).size(), rows);
    }

    // Both rows carry remote id 7, so the status rule alone is tested. A cached removed, completed
    // or overridden survives a remote assigned, while a remote cancelled or completed replaces
    // in_progress. Between open statuses the remote one is taken.
    void mergedStatus_data()
    {
        QTest::addColumn<QString>("cached");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("status");
        QTest::newRow("removed stays") << "removed" << "assigned" << "removed";
        QTest::newRow("cancel wins") << "in_progress" << "cancelled" << "cancelled";
        QTest::newRow("completed wins") << "in_progress" << "completed" << "completed";
        QTest::newRow("completed stays") << "completed" << "assigned" << "completed";
        QTest::newRow("overridden stays") << "overridden" << "assigned" << "overridden";
        QTest::newRow("overridden arrives") << "assigned" << "overridden" << "overridden";
        QTest::newRow("later status") << "assigned" << "in_progress" << "in_progress";
    }

    void mergedStatus()
    {
        QFETCH(QString, cached);
        QFETCH(QString, remote);
        QFETCH(QString, status);
        const QList<QVariantMap> merged = reconcileCatchupWorkflow({}, {cachedRow(cached)}, {remoteRow(7, {{"status", remote}})});
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged.first().value("status").toString(), status);
    }

    // Joins one row from each source. The cached row has its remote_id blanked, so it can't be
    // paired through that field, yet the result must carry remote id 7, local id 3 and the cached
    // completion time that the remote row lacks.
    void mergedFields()
    {
        const QVariantMap cached = cachedRow("completed", {{"completed_at", "2026-03-04T10:00:00"},
                                                           {"payload", QVariantMap{{"a", 1}, {"b", 1}}}, {"remote_id", ""}});
        const QList<QVariantMap> device{deviceRow(3)};
        const QList<QVariantMap> remote{remoteRow(7, {{"status", "completed"}, {"payload", "{\"b\":2}"}})};
        const QList<QVariantMap> cachedRows{cached};
        const QList<QVariantMap> merged = reconcileCatchupWorkflow(device, cachedRows, remote);
        QCOMPARE(merged.size(), 1);
        const QVariantMap row = merged.first();
        QCOMPARE(row.value("completed_at").toString(), "2026-03-04T10:00:00");
        QCOMPARE(row.value("remote_id").toString(), "7");
        QCOMPARE(row.value("local_id").toLongLong(), 3);
        QCOMPARE(row.value("workflow_key").toString(), "remote:7");
        // Payloads merge key by key with the remote value on top: a 1, b 1 from the cache and b 2
        // from the remote give a 1, b 2.
        QCOMPARE(row.value("payload").toMap(), (QVariantMap{{"a", 1}, {"b", 2}}));
        // The inputs are left as they were.
        QCOMPARE(cachedRows.first(), cached);
        QCOMPARE(device.first(), deviceRow(3));
        QCOMPARE(remote.first(), remoteRow(7, {{"status", "completed"}, {"payload", "{\"b\":2}"}}));
    }

    // The slugs arrive as b, a, c in argument order and must come back as a, b, c. The remote
    // status done is normalised to completed, which is why that row counts as done and no longer
    // active.
    void orderAndPredicates()
    {
        const QList<QVariantMap> merged = reconcileCatchupWorkflow({deviceRow(1, {{"student_slug", "b"}})},
                                                                   {cachedRow("assigned", {{"student_slug", "a"}})},
                                                                   {remoteRow(9, {{"studentSlug", "c"}, {"status", "done"}})});
        QStringList slugs;
        for (const QVariantMap &row : merged)
            slugs.append(row.value("student_slug").toString());
        QCOMPARE(slugs, (QStringList{"a", "b", "c"}));
        QVERIFY(catchupIsActive(merged.at(0)));
        QVERIFY(!catchupIsDone(merged.at(0)));
        QVERIFY(catchupIsDone(merged.at(2)));
        QVERIFY(!catchupIsActive(merged.at(2)));
    }
};

KESTROVA_GUILESS_TEST_MAIN(CatchupWorkflowRulesTest)
#include "catchup_workflow_rules_test.moc"
