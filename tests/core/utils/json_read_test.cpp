/*
 * Checks the JSON reading helpers against small literal bodies. QTest runs each private slot and
 * pairs it with the slot of the same name ending in _data, whose rows supply the columns that
 * QFETCH reads by name. The slots share no state, so they can run in any order. Slots without a
 * table build their fixtures through parse(), which stops the run on malformed JSON, while the
 * table-driven ones parse the row's text themselves.
 */
#include "test_environment.h"

#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Wraps the parsed root in a QJsonValue because the helpers under test accept either an array or
// an object as the whole body. Malformed text ends in qFatal, which aborts the program, so a typo
// in a fixture can't pass as an empty object.
QJsonValue parse(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", text);
    // A document's root is a list or an object, so anything that isn't an array is taken as an
    // object here.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}
} // namespace

class JsonReadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the lookup order: listed names in turn, camelCase before snake_case for each
    // name, moving on while the value is empty, blank or null.
    void keySpellings_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("camelCase") << R"({"studentNumber":"S1"})" << "S1";
        QTest::newRow("snake_case") << R"({"student_number":"S2"})" << "S2";
        QTest::newRow("older name") << R"({"learnerNo":"S3"})" << "S3";
        QTest::newRow("older name, snake") << R"({"learner_no":"S4"})" << "S4";
        // Both names are present and the later one in the call's list comes first in the body, so
        // the order of the call has to decide, not the order of the text.
        QTest::newRow("first listed wins") << R"({"learnerNo":"old","studentNumber":"new"})" << "new";
        QTest::newRow("camel before snake") << R"({"student_number":"snake","studentNumber":"camel"})" << "camel";
        // An empty camelCase value doesn't settle the name: the snake_case spelling of the same
        // name is still tried and gives S5.
        QTest::newRow("empty skipped") << R"({"studentNumber":"","student_number":"S5"})" << "S5";
        QTest::newRow("blank skipped") << R"({"studentNumber":"  ","learnerNo":"S6"})" << "S6";
        QTest::newRow("null skipped") << R"({"studentNumber":null,"learnerNo":"S7"})" << "S7";
        QTest::newRow("number as text") << R"({"studentNumber":42})" << "42";
        QTest::newRow("trimmed") << R"({"studentNumber":" S8 "})" << "S8";
        QTest::newRow("missing") << R"({"other":"x"})" << "<none>";
    }
    void keySpellings()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const QJsonObject obj = QJsonDocument::fromJson(body.toUtf8()).object();
        // Only camelCase names are passed in. The rows with student_number and learner_no
        // therefore pass only if the reader works out the snake_case spelling itself.
        const auto value = json::text(obj, {QStringLiteral("studentNumber"), QStringLiteral("learnerNo")});
        QCOMPARE(value.value_or(QStringLiteral("<none>")), expected);
    }

    // Typed readers accept text as well as native JSON: "12" reads as 12, "0.5" as 0.5, "true" as
    // true and the number 0 as false.
    void typedReaders()
    {
        const QJsonObject obj = parse(R"({"count":"12","ratio":"0.5","on":"true","off":0,"bad":"abc",
                                           "nested_map":{"a":1},"list_items":[1,2]})").toObject();
        QCOMPARE(json::integer(obj, {QStringLiteral("count")}), std::optional<qint64>(12));
        QCOMPARE(json::number(obj, {QStringLiteral("ratio")}), std::optional<double>(0.5));
        QCOMPARE(json::boolean(obj, {QStringLiteral("on")}), std::optional<bool>(true));
        QCOMPARE(json::boolean(obj, {QStringLiteral("off")}), std::optional<bool>(false));
        // Text that isn't a number has to give no value, so that a caller can tell it from a real
        // 0.
        QVERIFY(!json::integer(obj, {QStringLiteral("bad")}).has_value());
        // The camelCase request must find the snake_case key here too, as in the text reader; a
        // failed lookup would show as 0 instead of 1.
        QCOMPARE(json::object(obj, {QStringLiteral("nestedMap")}).value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(json::array(obj, {QStringLiteral("listItems")}).size(), 2);
    }

    // A list may be the whole body, sit under one of several wrapper keys, or lie one level deeper
    // inside a data object. Anything else counts as an empty list.
    void listShapes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("bare list") << "[{},{},{}]" << 3;
        QTest::newRow("items") << R"({"items":[{}]})" << 1;
        QTest::newRow("data") << R"({"data":[{},{}]})" << 2;
        QTest::newRow("results") << R"({"results":[{}]})" << 1;
        QTest::newRow("rows") << R"({"rows":[{},{},{},{}]})" << 4;
        QTest::newRow("wrapped page") << R"({"data":{"items":[{},{}]}})" << 2;
        // The two lists differ in length, so a count of 2 proves that items was chosen and 1 would
        // mean data.
        QTest::newRow("items before data") << R"({"data":[{}],"items":[{},{}]})" << 2;
        QTest::newRow("non-list data") << R"({"data":"x"})" << 0;
        QTest::newRow("object without list") << R"({"id":1})" << 0;
    }
    void listShapes()
    {
        QFETCH(QString, body);
        QFETCH(int, count);
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        QCOMPARE(json::listOf(value).size(), count);
    }

    // Of the four elements, the number 2 and the text "x" are dropped without an error, leaving
    // two objects.
    void objectsOfSkipsNonObjects()
    {
        QCOMPARE(json::objectsOf(parse(R"([{"a":1}, 2, "x", {"b":2}])")).size(), 2);
    }

    void nextCursor()
    {
        QCOMPARE(json::nextCursor(parse(R"({"items":[],"nextCursor":"abc"})")), QStringLiteral("abc"));
        QCOMPARE(json::nextCursor(parse(R"({"items":[],"next_cursor":"def"})")), QStringLiteral("def"));
        // A null cursor and a bare list both mean there is no next page. QString() compares equal
        // to an empty string, so these checks don't tell null from empty.
        QCOMPARE(json::nextCursor(parse(R"({"items":[],"nextCursor":null})")), QString());
        QCOMPARE(json::nextCursor(parse("[]")), QString());
    }

    void textOfValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << QVariant(12) << "12";
        // This is -(2^53 + 1), which a double can't hold exactly. A conversion that went through
        // double would come out ending in 992.
        QTest::newRow("negative long long") << QVariant(qint64(-9007199254740993LL)) << "-9007199254740993";
        // Whole doubles lose their fraction part, so 2.0 becomes "2" and the JSON number 31.0
        // below becomes "31".
        QTest::newRow("whole double") << QVariant(2.0) << "2";
        QTest::newRow("fraction") << QVariant(1.5) << "1.5";
        QTest::newRow("true") << QVariant(true) << "true";
        QTest::newRow("false") << QVariant(false) << "false";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "abc";
        // A QVariant holding a JSON null is itself a valid variant, unlike the empty QVariant
        // above, yet both have to read as empty text.
        QTest::newRow("json null") << QVariant::fromValue(QJsonValue(QJsonValue::Null)) << "";
        QTest::newRow("json number") << QVariant::fromValue(QJsonValue(31.0)) << "31";
        QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")}) << R"([1,"a"])";
    }
    void textOfValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(textOf(value), expected);
    }

    void spellingConversions()
    {
        QCOMPARE(json::snakeCase(QStringLiteral("studentNumber")), QStringLiteral("student_number"));
        QCOMPARE(json::snakeCase(QStringLiteral("plain")), QStringLiteral("plain"));
        QCOMPARE(json::camelCase(QStringLiteral("school_grade")), QStringLiteral("schoolGrade"));
        // A leading underscore has no word before it to join, so it stays, and the letter after it
        // isn't capitalised.
        QCOMPARE(json::camelCase(QStringLiteral("_private")), QStringLiteral("_private"));
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code wouldn't be linked in.
KESTROVA_GUILESS_TEST_MAIN(JsonReadTest)
#include "json_read_test.moc"
