/*
 * Checks the rules of the school record model without a service: which records, pages and files
 * are accepted, how a measure is shown as text, and how paths and draft keys are built. Most tests
 * are tables, in which a data function lists named rows and the test of the same name runs once
 * for each. The record rows hold a small edit that is applied to a valid record, so a refusal can
 * be traced to that one change. Refusals are seen as exceptions, and the tests turn them into a
 * flag or a short text before comparing.
 */
#include "school_records_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/family/school_records/school_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using RecordEdit = std::function<void(QJsonObject &)>;
// Lets Qt Test store the function type in a table column and fetch it again. It has to stand
// before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(RecordEdit)

namespace {
// The measure is captured by value because the edit runs in recordRules(), long after the data
// function's locals are gone.
RecordEdit entryMeasure(QJsonObject measure)
{
    return [measure](QJsonObject &record) {
        record.insert("entries", QJsonArray{schoolEntry("Maths", measure)});
    };
}

// Replaces the key if the record has it and adds it otherwise. Taking a key away needs a lambda of
// its own, as in the "absent title" row.
RecordEdit set(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &record) { record.insert(key, value); };
}
} // namespace

class SchoolRecordsModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordRules_data()
    {
        QTest::addColumn<RecordEdit>("change");
        QTest::addColumn<bool>("valid");
        QJsonArray thirty;
        for (int i = 0; i < 30; ++i)
            thirty.append(schoolEntry(QString::number(i), percentage(50)));
        // A copy, so the extra entry leaves the list of 30 as it is. The two rows stand on either
        // side of the limit.
        QJsonArray thirtyOne = thirty;
        thirtyOne.append(schoolEntry("extra", percentage(50)));
        // The lambda is wrapped because a row's value must have exactly the type of its column,
        // and a bare lambda has a type of its own.
        QTest::newRow("as saved") << RecordEdit([](QJsonObject &) {}) << true;
        QTest::newRow("30 entries") << set("entries", thirty) << true;
        QTest::newRow("31 entries") << set("entries", thirtyOne) << false;
        QTest::newRow("100 %") << entryMeasure(percentage(100)) << true;
        // Just over the top of the range, with a fraction, so a check that first cut the value to
        // a whole number would let it through.
        QTest::newRow("100.5 %") << entryMeasure(percentage(100.5)) << false;
        QTest::newRow("-1 %") << entryMeasure(percentage(-1)) << false;
        QTest::newRow("percentage as text") << entryMeasure({{"kind", "percentage"}, {"value", "75"}}) << false;
        // Earned points may run from 0 up to the total, both ends included: 0/20 and 20/20 pass,
        // 21/20 and -1/20 don't. A total of 0 is refused as well.
        QTest::newRow("0/20") << entryMeasure(score(0, 20)) << true;
        QTest::newRow("20/20") << entryMeasure(score(20, 20)) << true;
        QTest::newRow("21/20") << entryMeasure(score(21, 20)) << false;
        QTest::newRow("5/0") << entryMeasure(score(5, 0)) << false;
        QTest::newRow("-1/20") << entryMeasure(score(-1, 20)) << false;
        QTest::newRow("symbol") << entryMeasure({{"kind", "symbol"}, {"value", "A"}, {"scale", "A-E"}}) << true;
        // The same symbol passes in the row above, so the missing scale is the reason for the
        // refusal.
        QTest::newRow("symbol without scale") << entryMeasure({{"kind", "symbol"}, {"value", "A"}}) << false;
        QTest::newRow("observation") << entryMeasure({{"kind", "observation"}, {"value", "practising"}, {"scale", "ECD"}}) << true;
        // An observation takes its value from a fixed set, unlike a symbol; "practising" is in the
        // set and "sometimes" is not.
        QTest::newRow("sometimes") << entryMeasure({{"kind", "observation"}, {"value", "sometimes"}, {"scale", "ECD"}}) << false;
        QTest::newRow("unknown kind") << entryMeasure({{"kind", "stars"}, {"value", 3}}) << false;
        QTest::newRow("entry notes null") << set("entries", QJsonArray{QJsonObject{{"subject", "Maths"}, {"notes", QJsonValue::Null}, {"measure", percentage(5)}}}) << false;
        QTest::newRow("entry not a map") << set("entries", QJsonArray{"Maths"}) << false;
        // Notes may be empty but not null, here and inside an entry.
        QTest::newRow("null notes") << set("notes", QJsonValue::Null) << false;
        QTest::newRow("empty notes") << set("notes", "") << true;
        QTest::newRow("absent title") << RecordEdit([](QJsonObject &record) { record.remove("title"); }) << false;
        // Only the shape of the date is tested: four, two and two digits. Month 13 and day 45
        // therefore pass, while 2024-1-5 fails for its missing zeros.
        QTest::newRow("2024-13-45 rolls over") << set("date", "2024-13-45") << true;
        QTest::newRow("2024-1-5") << set("date", "2024-1-5") << false;
        QTest::newRow("date with time") << set("date", "2024-01-05T00:00") << false;
        QTest::newRow("other version") << set("version", "school-records-v2") << false;
        QTest::newRow("numeric id") << set("id", 7) << false;
        QTest::newRow("status draft") << set("status", "draft") << false;
        QTest::newRow("stage college") << set("stage", "college") << false;
        QTest::newRow("language de") << set("language", "de") << false;
    }

    void recordRules()
    {
        QFETCH(RecordEdit, change);
        QFETCH(bool, valid);
        QJsonObject record = schoolRecord("r1");
        change(record);
        bool accepted = true;
        try {
            SchoolRecord read(record);
            // An accepted record must hand back the JSON it was given, with nothing added, dropped
            // or rewritten.
            QCOMPARE(read.data(), record);
        } catch (const FormatException &) {
            accepted = false;
        }
        // Compared after the try block, so a row fails both when a bad record is accepted and when
        // a good one is refused.
        QCOMPARE(accepted, valid);
        // One bad item refuses the whole page.
        const QJsonObject page{{"version", "school-records-v1"}, {"items", QJsonArray{schoolRecord("r0"), record}}};
        bool pageAccepted = true;
        try {
            // The first item is always good, so the page's fate hangs on the second. The page must
            // not skip a bad item and return the one that is left.
            QCOMPARE(SchoolRecordsPage::fromJson(page).records.size(), 2);
        } catch (const FormatException &) {
            pageAccepted = false;
        }
        QCOMPARE(pageAccepted, valid);
    }

    // An empty failure text means that the page is accepted. "format" and "state" stand for the
    // two exception types, which callers can tell apart: a wrong version or missing items is the
    // first, an item or cursor of the wrong JSON type the second.
    void pageShapes_data()
    {
        QTest::addColumn<QJsonObject>("page");
        QTest::addColumn<QString>("failure");
        const QJsonArray items{schoolRecord("r1")};
        QTest::newRow("last page") << QJsonObject{{"version", "school-records-v1"}, {"items", items}, {"nextCursor", QJsonValue::Null}} << "";
        QTest::newRow("other version") << QJsonObject{{"version", "v2"}, {"items", items}} << "format";
        QTest::newRow("no items") << QJsonObject{{"version", "school-records-v1"}} << "format";
        QTest::newRow("item not a map") << QJsonObject{{"version", "school-records-v1"}, {"items", QJsonArray{1}}} << "state";
        QTest::newRow("numeric cursor") << QJsonObject{{"version", "school-records-v1"}, {"items", items}, {"nextCursor", 2}} << "state";
    }

    void pageShapes()
    {
        QFETCH(QJsonObject, page);
        QFETCH(QString, failure);
        QString thrown;
        try {
            const SchoolRecordsPage read = SchoolRecordsPage::fromJson(page);
            // Reached only by the "last page" row, since the others throw first. A null cursor
            // means there is no further page, and permission to manage is false when the page
            // doesn't mention it.
            QCOMPARE(read.nextCursor, std::nullopt);
            QVERIFY(!read.canManage);
        } catch (const FormatException &) {
            thrown = "format";
        } catch (const StateError &) {
            thrown = "state";
        }
        QCOMPARE(thrown, failure);
    }

    // A record is current when it is saved and nothing has replaced it. The edits build on one
    // another, so supersededBy is removed before the status is tried alone.
    void currentAndCorrection()
    {
        QJsonObject record = schoolRecord("r1");
        QVERIFY(SchoolRecord(record).current());
        // A null supersededBy means the same as an absent one.
        record.insert("supersededBy", QJsonValue::Null);
        QVERIFY(SchoolRecord(record).current());
        record.insert("supersededBy", "r2");
        QVERIFY(!SchoolRecord(record).current());
        record.remove("supersededBy");
        record.insert("status", "pending-file");
        QVERIFY(!SchoolRecord(record).current());

        const QJsonObject source = schoolRecord("r1");
        const QJsonObject correction = SchoolRecord(source).correction();
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. The
        // id, version and status of the source are not carried over.
        QCOMPARE(correction.keys(), (QStringList{"attachment", "curriculum", "date", "entries", "grade", "language", "notes",
                                                 "period", "replacesId", "school", "stage", "title"}));
        QCOMPARE(correction.value("attachment"), QJsonValue(QJsonValue::Null));
        // The correction points back to the record it replaces, while the attachment starts empty
        // and the other fields are copied.
        QCOMPARE(correction.value("replacesId"), QJsonValue("r1"));
        QCOMPARE(correction.value("entries"), source.value("entries"));
        QCOMPARE(correction.value("school"), source.value("school"));
        // Entries are returned as values. Changing one must leave the source as it was, which the
        // next read confirms.
        QJsonObject entries = SchoolRecord(source).entries().constFirst();
        entries.insert("subject", "changed");
        QCOMPARE(SchoolRecord(source).entries().constFirst().value("subject"), QJsonValue("Maths"));
    }

    void fileRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const QByteArray pdf = "%PDF-1.7\n";
        QTest::newRow("pdf") << "report.pdf" << "application/pdf" << pdf << true;
        QTest::newRow("png") << "report.png" << "image/png" << pngBytes() << true;
        // The explicit length makes the byte count plain, as these are raw bytes and not text.
        QTest::newRow("jpeg") << "report.jpg" << "image/jpeg" << QByteArray("\xff\xd8\xff\xe0", 4) << true;
        // The limit is 10 x 1024 x 1024 = 10,485,760 bytes. Padding with spaces keeps the PDF
        // signature at the front, so size is the only thing that differs between this row and the
        // next.
        QTest::newRow("10,485,760 bytes") << "big.pdf" << "application/pdf" << pdf.leftJustified(10485760, ' ') << true;
        QTest::newRow("10,485,761 bytes") << "big.pdf" << "application/pdf" << pdf.leftJustified(10485761, ' ') << false;
        QTest::newRow("empty") << "empty.pdf" << "application/pdf" << QByteArray() << false;
        // 116 letters and the 4 characters of ".pdf" make 120, the longest name allowed. The
        // extension counts towards the limit.
        QTest::newRow("120 characters") << QString(116, 'a') + ".pdf" << "application/pdf" << pdf << true;
        QTest::newRow("121 characters") << QString(117, 'a') + ".pdf" << "application/pdf" << pdf << false;
        QTest::newRow("no name") << "" << "application/pdf" << pdf << false;
        QTest::newRow("slash") << "a/b.pdf" << "application/pdf" << pdf << false;
        QTest::newRow("backslash") << "a\\b.pdf" << "application/pdf" << pdf << false;
        QTest::newRow("control character") << "a\nb.pdf" << "application/pdf" << pdf << false;
        // 0x7f lies above the printable ASCII characters, so a check for codes below the space
        // alone would miss it.
        QTest::newRow("delete character") << QString("a") + QChar(0x7f) + ".pdf" << "application/pdf" << pdf << false;
        // The content must match the declared type: these bytes are accepted as image/png above
        // and refused as image/jpeg.
        QTest::newRow("png declared jpeg") << "report.jpg" << "image/jpeg" << pngBytes() << false;
        // The first four characters are not enough to pass as a PDF.
        QTest::newRow("%PDF in 4 bytes") << "report.pdf" << "application/pdf" << QByteArray("%PDF") << false;
        QTest::newRow("other type") << "report.gif" << "image/gif" << QByteArray("GIF89a") << false;
    }

    void fileRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // Building a SchoolFile doesn't check it; the object can hold bad values until validate()
        // is called. That is why the constructor stands outside the try block.
        const SchoolFile file(name, type, bytes);
        QString failure;
        try {
            file.validate();
        } catch (const FormatException &error) {
            failure = error.message();
        }
        // One message covers all the refusals, whether the name, type, size or content is at
        // fault.
        QCOMPARE(failure, valid ? QString() : QStringLiteral("Choose a PDF, PNG or JPEG up to 10 MB."));
    }

    void fileDescriptor()
    {
        const SchoolFile file("report.pdf", "application/pdf", "%PDF-1");
        // "%PDF-1" is 6 bytes long. The digest is written as 64 lower-case hex digits, and a
        // change in that form would no longer match the expected text.
        QCOMPARE(file.descriptor(), (QJsonObject{{"fileName", "report.pdf"},
                                                 {"contentType", "application/pdf"},
                                                 {"bytes", 6},
                                                 {"sha256", "21af8e71c8703196df7fe1ff901869a88fe64c07bbaa83d838efb45a52b4f303"}}));
    }

    // The column is a QVariantMap because it keeps the whole number 75 and the real 75.0 apart,
    // which a QJsonObject does not.
    void measureTexts_data()
    {
        QTest::addColumn<QVariantMap>("measure");
        QTest::addColumn<QString>("text");
        const auto percent = [](const QVariant &value) { return QVariantMap{{"kind", "percentage"}, {"value", value}}; };
        QTest::newRow("integer 75") << percent(75) << "75%";
        // A real number keeps its decimal part even when it is zero; the integer in the row above
        // has none.
        QTest::newRow("real 75.0") << percent(75.0) << "75.0%";
        QTest::newRow("real 72.5") << percent(72.5) << "72.5%";
        // JSON keeps a whole real as an integer, from text or built in a QJsonObject.
        QTest::newRow("75.0 read from JSON text") << QJsonDocument::fromJson(R"({"kind":"percentage","value":75.0})").object().toVariantMap() << "75%";
        QTest::newRow("75.0 in a JSON object") << percentage(75.0).toVariantMap() << "75%";
        QTest::newRow("72.5 read from JSON text") << QJsonDocument::fromJson(R"({"kind":"percentage","value":72.5})").object().toVariantMap() << "72.5%";
        QTest::newRow("13 / 20") << score(13, 20).toVariantMap() << "13 / 20";
        QTest::newRow("12.5 / 20") << QVariantMap{{"kind", "score"}, {"earned", 12.5}, {"outOf", 20}} << "12.5 / 20";
        // Observation codes are turned into sentences for the reader, while a symbol is shown as
        // it stands and without its scale.
        QTest::newRow("not yet") << QVariantMap{{"kind", "observation"}, {"value", "not-yet"}} << "Not yet observed";
        QTest::newRow("practising") << QVariantMap{{"kind", "observation"}, {"value", "practising"}} << "Developing with practice";
        QTest::newRow("consistent") << QVariantMap{{"kind", "observation"}, {"value", "consistent"}} << "Consistently observed";
        QTest::newRow("symbol") << QVariantMap{{"kind", "symbol"}, {"value", "B+"}, {"scale", "A-E"}} << "B+";
    }

    void measureTexts()
    {
        QFETCH(QVariantMap, measure);
        QFETCH(QString, text);
        QCOMPARE(schoolMeasureText(measure), text);
        // The same measure sent through a QJsonObject. A whole real comes out as an integer there,
        // so 75.0 loses its ".0"; the other rows must read the same both ways.
        QCOMPARE(schoolMeasureText(QJsonObject::fromVariantMap(measure)),
                 text == QLatin1String("75.0%") ? QStringLiteral("75%") : text);
    }

    void pathsAndDraftKey()
    {
        // Ids are percent-encoded before they are joined, so the "/" in "f/1" becomes %2F and
        // can't add a path segment, and "?" and "#" can't cut the path short.
        QCOMPARE(schoolParentPath("f/1", "p?#1"), QStringLiteral("/f%2F1/players/p%3F%231/school-records-v1"));
        QCOMPARE(schoolStaffPath("kid a"), QStringLiteral("/students/kid%20a/school-records-v1"));
        // Pins the key for one account and path. Drafts are looked up by this key after a restart,
        // so a change in how it is derived would leave those already stored out of reach.
        QCOMPARE(schoolDraftKey(R"(["u1","t1","c1"])", "/f1/players/p1/school-records-v1"),
                 QStringLiteral("5ced9e957ed1624d7924f6060d75523c2f4c4e089b0e17ad8dfa21bd170a80eb"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(SchoolRecordsModelTest)
#include "school_records_model_test.moc"
