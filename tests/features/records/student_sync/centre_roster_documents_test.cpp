/*
 * Compares what the CentreRosterDocuments functions return with literal values: document ids,
 * split names, learner documents, the mapping from cloud to local rows, the name order and the
 * text of the stored roster copy. It needs neither the cloud fakes nor a database. In the
 * table-driven tests a _data slot declares the columns and the slot of the same name fetches them,
 * so column names and types must agree between the two. The tests share one constant scope and the
 * settable Clock.
 */
#include "test_environment.h"

#include "core/clock.h"
#include "features/records/student_sync/centre_roster_documents.h"

#include <QTest>

namespace docs = CentreRosterDocuments;

namespace {
// The second value is the centre: learnerDocuments() expects it back as franchise_id in the raw
// payload.
const CentreRosterScope kScope{QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("u1")};
} // namespace

class CentreRosterDocumentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The clock is shared by the whole process and mappingFields() sets it. Qt runs cleanup()
    // after a failed test too, so a set time can't leak into the next one.
    void cleanup() { Clock::reset(); }

    void safeIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        // A run of other characters becomes one underscore: the blank, dash and blank between 3
        // and Blue give a single "_", and the "!" leaves one at the end.
        QTest::newRow("class") << "Grade 3 - Blue!" << "grade_3_blue_";
        // Outer blanks are trimmed before the replacement, otherwise this id would begin and end
        // with an underscore.
        QTest::newRow("group") << "  Group A " << "group_a";
        // Accented letters are replaced, not reduced to their base letter, so Å becomes "_" and
        // not "a".
        QTest::newRow("accents") << "Åse-Marié" << "_se_mari_";
    }

    void safeIds()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QCOMPARE(docs::safeDocId(text), id);
    }

    void nameSplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The first word is the first name and the rest is the last name; the double blank after
        // Anna must not end up at the front of the last name.
        QTest::newRow("several") << "  Anna  Marie van Wyk " << "Anna" << "Marie van Wyk";
        QTest::newRow("one") << "Anna" << "Anna" << "";
        QTest::newRow("none") << "   " << "" << "";
    }

    void nameSplit()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const docs::NameParts parts = docs::splitDisplayName(name);
        QCOMPARE(parts.firstName, first);
        QCOMPARE(parts.lastName, last);
    }

    // The pushed learner document: activity, status, guardians and the slug rules.
    void learnerDocuments_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("guardians");
        // The status is compared without regard to case but passed on as written: "Archived"
        // closes the learner and is stored with its capital.
        QTest::newRow("archived keeps its case") << QVariantMap{{"slug", "a"}, {"status", "Archived"}} << "a" << false << "Archived" << QStringList{};
        // With a flag but no status, the status is derived from the flag.
        QTest::newRow("active 0") << QVariantMap{{"slug", "a"}, {"active", 0}} << "a" << false << "inactive" << QStringList{};
        // An explicit active flag beats the status, and the status text is still kept.
        QTest::newRow("active true over a closed status")
            << QVariantMap{{"slug", "a"}, {"active", true}, {"status", "deleted"}} << "a" << true << "deleted" << QStringList{};
        QTest::newRow("pending") << QVariantMap{{"slug", "a"}, {"status", "pending"}} << "a" << true << "pending" << QStringList{};
        // Guardian and parent slugs are trimmed before they are compared, so "g1" and " g1 " give
        // one id.
        QTest::newRow("equal guardians")
            << QVariantMap{{"slug", "a"}, {"guardian_slug", "g1"}, {"parentSlug", " g1 "}} << "a" << true << "active" << QStringList{"g1"};
        QTest::newRow("guardian first")
            << QVariantMap{{"slug", "a"}, {"parent_slug", "p1"}, {"guardianSlug", "g1"}} << "a" << true << "active" << QStringList{"g1", "p1"};
        QTest::newRow("number when no slug") << QVariantMap{{"studentNumber", " N7 "}} << "N7" << true << "active" << QStringList{};
        // The slug key that is present decides even when blank: the result is empty and
        // student_slug is not tried. The studentNumber fallback above works because that row has
        // no slug key at all.
        QTest::newRow("present empty slug") << QVariantMap{{"slug", " "}, {"student_slug", "b"}} << "" << true << "active" << QStringList{};
    }

    void learnerDocuments()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, slug);
        QFETCH(bool, active);
        QFETCH(QString, status);
        QFETCH(QStringList, guardians);
        QCOMPARE(docs::rowSlug(row), slug);
        const QVariantMap document = docs::learnerDocument(row, kScope, QStringLiteral("dev"), 42);
        QCOMPARE(document.value("active").toBool(), active);
        QCOMPARE(document.value("status").toString(), status);
        // The same list is written under two keys, so both have to change together.
        QCOMPARE(document.value("guardianIds").toStringList(), guardians);
        QCOMPARE(document.value("linkedParentIds").toStringList(), guardians);
        // None of the rows has a franchise_id, so this value can only come from the scope.
        QCOMPARE(document.value("rawPayload").toMap().value("franchise_id").toString(), QStringLiteral("c1"));
        QCOMPARE(document.value("updatedAtMs").toLongLong(), 42);
    }

    void mapping_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("status");
        const QVariantMap pending{{"slug", "a"}, {"status", "pending"}};
        // Activity comes from the document's own flag, while the status text is still taken from
        // the raw payload.
        QTest::newRow("inactive over raw pending")
            << QVariantMap{{"studentSlug", "a"}, {"active", false}, {"rawPayload", pending}} << true << false << "pending";
        // Without top-level fields, slug and status both come from the raw payload, and the
        // archived status makes the row inactive.
        QTest::newRow("raw archived") << QVariantMap{{"rawPayload", QVariantMap{{"slug", "a"}, {"status", "archived"}}}} << true << false
                                      << "archived";
        QTest::newRow("no status") << QVariantMap{{"studentSlug", "a"}} << true << true << "active";
        // The last two values are fillers: mapping() returns before it compares them.
        QTest::newRow("no slug, no raw") << QVariantMap{{"name", "Ana"}} << false << false << "";
    }

    void mapping()
    {
        QFETCH(QVariantMap, document);
        QFETCH(bool, mapped);
        QFETCH(bool, active);
        QFETCH(QString, status);
        const std::optional<QVariantMap> row = docs::mapCloudToLocal(document, QStringLiteral("c1"));
        QCOMPARE(bool(row), mapped);
        // An unmapped document has no row, and reading through the empty optional below would be
        // undefined.
        if (!row)
            return;
        QCOMPARE(row->value("slug").toString(), QStringLiteral("a"));
        QCOMPARE(row->value("active").toBool(), active);
        // The roster filter has to agree with the active field that the mapping wrote.
        QCOMPARE(docs::isRosterActive(*row), active);
        QCOMPARE(row->value("status").toString(), status);
        QCOMPARE(row->value("franchise_id").toString(), QStringLiteral("c1"));
    }

    void mappingFields()
    {
        // The last check compares two local timestamps taken at different moments, which is exact
        // only while the clock stands still.
        Clock::setNow(QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
        const QDateTime stamp(QDate(2024, 5, 1), QTime(8, 15, 30, 250), Qt::UTC);
        const QVariantMap document{{"studentSlug", "kid"}, {"displayName", "Kid One"}, {"updatedAt", stamp},
                                   {"guardianIds", QVariantList{" ", "g2"}}, {"parentSlug", "p9"}, {"className", ""},
                                   {"rawPayload", QVariantMap{{"slug", "kid"}, {"school_grade", "4"}, {"extra", 7}}}};
        const QVariantMap row = *docs::mapCloudToLocal(document, QStringLiteral("c1"));
        // The row holds local time with milliseconds; the expected text is converted from the same
        // UTC stamp, so the check holds in any time zone.
        QCOMPARE(row.value("updated_at").toString(), stamp.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        QCOMPARE(row.value("name").toString(), QStringLiteral("Kid One"));
        QCOMPARE(row.value("school_grade").toString(), QStringLiteral("4"));
        // No student number is given anywhere, so the slug stands in for it.
        QCOMPARE(row.value("studentNumber").toString(), QStringLiteral("kid"));
        // The blank first entry of guardianIds is skipped, and g2 fills the parent slug as well,
        // ahead of the document's own parentSlug p9.
        QCOMPARE(row.value("guardian_slug").toString(), QStringLiteral("g2"));
        QCOMPARE(row.value("parent_slug").toString(), QStringLiteral("g2"));
        QCOMPARE(row.value("extra").toInt(), 7);
        // An empty className still creates its column, whereas a field with no source, such as the
        // group, leaves no key behind. A caller can thus tell "cleared" from "not given".
        QVERIFY(row.contains("class_name"));
        QVERIFY(!row.contains("group_id"));
        QVERIFY(row.value("linkedParentIds").isNull());

        // Without a cloud stamp: the raw one, else the device's time.
        QCOMPARE(docs::mapCloudToLocal({{"studentSlug", "kid"}, {"rawPayload", QVariantMap{{"updated_at", "2020-01-01"}}}}, "c1")
                     ->value("updated_at").toString(),
                 QStringLiteral("2020-01-01"));
        QCOMPARE(docs::mapCloudToLocal({{"studentSlug", "kid"}}, "c1")->value("updated_at").toString(), Clock::localTimestamp());
    }

    void nameOrder()
    {
        // Case is ignored, so bella follows Anna; the row without a name is placed by its slug
        // ben; Å sorts after the ASCII letters and not beside A.
        QList<QVariantMap> rows{{{"name", "bella"}}, {{"name", "Åse"}}, {{"name", "Anna"}}, {{"slug", "ben"}}};
        docs::sortByName(rows);
        QStringList names;
        for (const QVariantMap &row : rows)
            names << row.value(row.contains("name") ? "name" : "slug").toString();
        QCOMPARE(names, (QStringList{"Anna", "bella", "ben", "Åse"}));
    }

    void rosterCopy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Text that can't be used gives an empty list instead of an error, so a damaged copy reads
        // like a missing one.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not json") << "{oops" << 0;
        QTest::newRow("list") << "[1]" << 0;
        QTest::newRow("items not a list") << R"({"items":{}})" << 0;
        // Entries that aren't maps are dropped one by one: three items, two rows.
        QTest::newRow("maps only") << R"({"items":[{"slug":"a"},3,{"slug":"b"}]})" << 2;
        // A round trip: what rosterCopyText() writes must be readable by rosterCopyRows().
        QTest::newRow("written") << docs::rosterCopyText(kScope, {{{"slug", "a"}}}) << 1;
    }

    void rosterCopy()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QCOMPARE(docs::rosterCopyRows(text).size(), rows);
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreRosterDocumentsTest)
#include "centre_roster_documents_test.moc"
