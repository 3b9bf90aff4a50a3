/*
 * Checks a strict JSON reader and writer that keep whole numbers apart from doubles. One group of
 * tests feeds texts to ExactJson::parse and expects a typed QVariant or nothing; another gives
 * values to ExactJson::write and expects exact bytes or a FormatException. Round trips then join
 * both directions, so that a number keeps its type and a document its bytes. Objects come back as
 * sorted maps from the plain parser and in their written order from parseKeepingOrder.
 */
#include "same_json_value.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"
#include "core/utils/ordered_json.h"

#include <QDate>
#include <QTest>
#include <QVariantHash>

#include <cmath>
#include <limits>

namespace {
// Nothing stands between the brackets, so the innermost container is empty: depth 2 gives [[]].
QByteArray nested(char open, char close, int depth)
{
    return QByteArray(depth, open) + QByteArray(depth, close);
}

// A map needs a key and a value to nest, so the innermost value is a plain 1: depth 2 gives
// {"a":{"a":1}}. Only the maps add to the depth.
QByteArray nestedObjects(int depth)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += QByteArray(depth, '}');
    return text;
}
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data, and
// names the row when a check fails.
class ExactJsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("expected");
        // The text doubles as the row name, so a failure shows the input itself.
        const auto integer = [](const char *text, qlonglong value) {
            QTest::newRow(text) << QByteArray(text) << QStringLiteral("integer") << QVariant(value);
        };
        const auto number = [](const char *text, double value) {
            QTest::newRow(text) << QByteArray(text) << QStringLiteral("double") << QVariant(value);
        };
        const auto none = [](const char *text) {
            QTest::newRow(text) << QByteArray(text) << QStringLiteral("none") << QVariant();
        };
        integer("5", 5);
        // An integer has no negative zero, so the sign is lost here, whereas -0.0 further down is
        // read as a double.
        integer("-0", 0);
        integer("0", 0);
        // This is 2^53. Above it a double can no longer hold every whole number, so integers must
        // not pass through one.
        integer("9007199254740992", 9007199254740992LL);
        // Both ends of the 64-bit signed range are still integers. One step further in either
        // direction, as in the rows ending in 808 and 809 below, the number is read as a double.
        integer("9223372036854775807", std::numeric_limits<qlonglong>::max());
        integer("-9223372036854775808", std::numeric_limits<qlonglong>::min());
        // A fraction or an exponent makes a double even when the value is whole.
        number("5.0", 5.0);
        number("5e0", 5.0);
        number("5E+0", 5.0);
        number("1.5", 1.5);
        number("-1.5", -1.5);
        number("1e20", 1e20);
        number("2.5e-3", 0.0025);
        // Too large for 64 bits, so it becomes the nearest double, which is exactly 1e20.
        number("99999999999999999999", 1e20);
        number("9223372036854775808", 9223372036854775808.0);
        number("-9223372036854775809", -9223372036854775809.0);
        // Too small a number is rounded to zero and accepted, while too large a number is refused,
        // as the rows with e400 show.
        number("1e-400", 0.0);
        number("-0.0", -0.0);
        number("1.7976931348623157e308", std::numeric_limits<double>::max());
        none("1e400");
        none("-1e400");
        // The digits and the exponent each fit a double alone; only their product is too large, so
        // the range has to be judged on the whole number.
        none("1000000000000000000000000000000000000000e300");
        // From here on the texts break the JSON number grammar, though some of them are accepted
        // by common number parsers.
        none("01");
        none("-01");
        none("+1");
        none(".5");
        none("5.");
        none("-");
        none("1e");
        none("1e+");
        none("1.e5");
        none("0x10");
        none("NaN");
        none("Infinity");
        none("- 1");
    }
    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, kind);
        QFETCH(QVariant, expected);
        const std::optional<QVariant> value = ExactJson::parse(text);
        if (kind == u"none") {
            // The message shows what a wrongly accepted text was read as. The condition keeps an
            // empty optional from being dereferenced.
            QVERIFY2(!value, value ? ExactJson::write(*value).constData() : "");
            return;
        }
        QVERIFY(value);
        QCOMPARE(ExactJson::isInteger(*value), kind == u"integer");
        // The type itself is checked as well, since a QVariant holding an int would compare like a
        // long long in many places.
        QCOMPARE(value->typeId(), kind == u"integer" ? QMetaType::LongLong : QMetaType::Double);
        QVERIFY2(sameJsonValue(*value, expected), ExactJson::write(*value).constData());
    }

    void structure_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("trailing comma in a list") << QByteArray("[1,]") << false;
        QTest::newRow("trailing comma in a map") << QByteArray(R"({"a":1,})") << false;
        // A repeated key refuses the whole text; neither the first nor the last value wins.
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"a":1})") << false;
        QTest::newRow("repeated key, nested") << QByteArray(R"({"b":{"a":1,"a":2}})") << false;
        // Keys have to be unique only within their own map.
        QTest::newRow("same key in two maps") << QByteArray(R"([{"a":1},{"a":1}])") << true;
        // The limit is 256 levels, and the rows below show the same limit for maps.
        QTest::newRow("257 nested lists") << nested('[', ']', 257) << false;
        QTest::newRow("256 nested lists") << nested('[', ']', 256) << true;
        QTest::newRow("257 nested maps") << nestedObjects(257) << false;
        QTest::newRow("256 nested maps") << nestedObjects(256) << true;
        // The depth limit has to stop the parser early here; recursion as deep as the input could
        // use up the stack.
        QTest::newRow("100000 open lists") << QByteArray(100000, '[') << false;
        QTest::newRow("lone 0xff byte") << QByteArray("\xff") << false;
        QTest::newRow("0xff in a string") << QByteArray("\"a\xff\"") << false;
        // The two bytes carry the bits of 0x2F, a slash, which fits in one byte. UTF-8 allows only
        // the shortest form, so this one is malformed, as is the three-byte form below.
        QTest::newRow("overlong slash") << QByteArray("\"\xc0\xaf\"") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\"\xe0\x80\xaf\"") << false;
        // These bytes would decode to U+D800, a surrogate, which UTF-8 may not encode.
        QTest::newRow("encoded surrogate") << QByteArray("\"\xed\xa0\x80\"") << false;
        // These bytes would decode to U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF") << QByteArray("\"\xf4\x90\x80\x80\"") << false;
        // The first byte announces one more, but the closing quote follows.
        QTest::newRow("cut sequence") << QByteArray("\"\xc3\"") << false;
        QTest::newRow("stray continuation") << QByteArray("\"\x80\"") << false;
        QTest::newRow("four-byte letter") << QByteArray("\"\xf0\x9f\x98\x80\"") << true;
        // The mark is not skipped, so it counts as an unexpected character before the value.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[1]") << false;
        QTest::newRow("text after the value") << QByteArray("[1] x") << false;
        QTest::newRow("second value") << QByteArray("1 2") << false;
        // Space, tab, carriage return and line feed are the only white space JSON knows, and all
        // four appear here.
        QTest::newRow("white space around") << QByteArray(" \t\r\n[ 1 , {\"a\" : true} ]\n ") << true;
        QTest::newRow("form feed is not white space") << QByteArray("\f1") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray("  ") << false;
        QTest::newRow("line comment") << QByteArray("[1]//x") << false;
        QTest::newRow("block comment") << QByteArray("/*x*/[1]") << false;
        QTest::newRow("single quotes") << QByteArray("['a']") << false;
        QTest::newRow("bare key") << QByteArray("{a:1}") << false;
        QTest::newRow("number key") << QByteArray("{1:1}") << false;
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
        QTest::newRow("missing comma") << QByteArray("[1 2]") << false;
        QTest::newRow("unclosed list") << QByteArray("[1") << false;
        QTest::newRow("unclosed string") << QByteArray("\"abc") << false;
        // Control characters inside a string have to be escaped, so a raw tab or line break
        // refuses the text.
        QTest::newRow("raw tab in a string") << QByteArray("\"a\tb\"") << false;
        QTest::newRow("raw line break in a string") << QByteArray("\"a\nb\"") << false;
        QTest::newRow("unknown escape") << QByteArray("\"\\x\"") << false;
        QTest::newRow("short unicode escape") << QByteArray("\"\\u12\"") << false;
        QTest::newRow("bad hex digit") << QByteArray("\"\\u12g4\"") << false;
        QTest::newRow("cut literal") << QByteArray("nul") << false;
        // Matching the first four letters is not enough; what follows the literal must be valid
        // too.
        QTest::newRow("longer literal") << QByteArray("truex") << false;
        QTest::newRow("capital literal") << QByteArray("True") << false;
        QTest::newRow("lone string") << QByteArray(R"("a")") << true;
        QTest::newRow("lone null") << QByteArray("null") << true;
        QTest::newRow("empty containers") << QByteArray(R"({"a":[],"b":{}})") << true;
    }
    void structure()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QCOMPARE(ExactJson::parse(text).has_value(), readable);
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("escapes") << QByteArray("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"") << QStringLiteral("\"\\/\b\f\n\r\t");
        QTest::newRow("upper-case hex") << QByteArray("\"\\u00E9\"") << QStringLiteral("é");
        QTest::newRow("utf-8 letters") << QByteArray("\"\xc3\xa9\xe2\x82\xac\"") << QStringLiteral("é€");
        // The escapes D83D and DE00 together mean U+1F600, so this row and the next must give the
        // same string of two UTF-16 units.
        QTest::newRow("escaped pair") << QByteArray("\"\\ud83d\\ude00\"") << QString::fromUtf8("\xf0\x9f\x98\x80");
        QTest::newRow("utf-8 pair") << QByteArray("\"\xf0\x9f\x98\x80\"") << QString::fromUtf8("\xf0\x9f\x98\x80");
        // A surrogate without its partner is kept when it comes from an escape, unlike the same
        // surrogate in raw UTF-8, which is refused above.
        QTest::newRow("lone high surrogate") << QByteArray("\"a\\ud800b\"")
                                             << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        QTest::newRow("lone low surrogate") << QByteArray("\"\\udc00\"") << QString(QChar(0xDC00));
        // The string has a length of one: the zero is an ordinary character and does not end it.
        QTest::newRow("escaped nul") << QByteArray("\"\\u0000\"") << QString(QChar(0));
        QTest::newRow("delete as itself") << QByteArray("\"\x7f\"") << QString(QChar(0x7F));
    }
    void strings()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const std::optional<QVariant> value = ExactJson::parse(text);
        QVERIFY(value);
        QCOMPARE(value->typeId(), QMetaType::QString);
        QCOMPARE(value->toString(), expected);
    }

    void nullStaysApartFromAbsence()
    {
        const std::optional<QVariant> held = ExactJson::parse(R"({"policy":null})");
        QVERIFY(held);
        const QVariantMap map = held->toMap();
        QVERIFY(map.contains(QStringLiteral("policy")));
        // A JSON null is a value of its own, held under its key. An invalid QVariant, which a map
        // returns for a missing key, does not count as null.
        QVERIFY(ExactJson::isNull(map.value(QStringLiteral("policy"))));

        const std::optional<QVariant> empty = ExactJson::parse("{}");
        QVERIFY(empty);
        QCOMPARE(empty->typeId(), QMetaType::QVariantMap);
        QVERIFY(!empty->toMap().contains(QStringLiteral("policy")));
        QVERIFY(!ExactJson::isNull(QVariant()));
        QVERIFY(!ExactJson::isNull(QVariant(0)));
        // This QVariant holds an int, and isInteger() accepts the long long that the parser
        // produces, so the two are not interchangeable.
        QVERIFY(!ExactJson::isInteger(QVariant(5)));
        QCOMPARE(ExactJson::write(map), QByteArray(R"({"policy":null})"));
    }

    void writes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");
        // Sorted by code unit, B (0x42) comes before a (0x61) and b (0x62), whatever the order of
        // insertion.
        QVariantMap keys;
        keys.insert(QStringLiteral("b"), 1);
        keys.insert(QStringLiteral("a"), 2);
        keys.insert(QStringLiteral("B"), 3);
        QTest::newRow("keys by UTF-16 units") << QVariant(keys) << QByteArray(R"({"B":3,"a":2,"b":1})");
        QVariantMap units;
        // The first unit D83D is below FF21, so this key comes first although its code point is
        // higher. Sorting the UTF-8 bytes, F0 against EF, would turn the order around.
        units.insert(QString::fromUtf8("\xf0\x9f\x98\x80"), 1); // D83D DE00
        units.insert(QString(QChar(0xFF21)), 2);
        QTest::newRow("surrogates before U+FF21")
            << QVariant(units) << QByteArray("{\"\xf0\x9f\x98\x80\":1,\"\xef\xbc\xa1\":2}");
        // An invalid QVariant is written as null just like nullptr, so the difference that
        // isNull() sees is lost in the text.
        QTest::newRow("list in order, no spaces")
            << QVariant(QVariantList{3, QStringLiteral("x"), true, false, QVariant::fromValue(nullptr), QVariant()})
            << QByteArray(R"([3,"x",true,false,null,null])");
        // QStringList is a type of its own for QVariant, not a QVariantList, yet it must give the
        // same kind of list.
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                     << QByteArray(R"(["a","b"])");
        QTest::newRow("tab") << QVariant(QStringLiteral("a\tb")) << QByteArray("\"a\\tb\"");
        // Control characters without a short escape get four lower-case hex digits; those with
        // one, like the U+0008 below, use the short form.
        QTest::newRow("U+001F") << QVariant(QString(QChar(0x1F))) << QByteArray("\"\\u001f\"");
        QTest::newRow("U+0008") << QVariant(QString(QChar(0x08))) << QByteArray("\"\\b\"");
        QTest::newRow("U+0000") << QVariant(QString(QChar(0))) << QByteArray("\"\\u0000\"");
        QTest::newRow("named escapes") << QVariant(QStringLiteral("\"\\\n\f\r")) << QByteArray("\"\\\"\\\\\\n\\f\\r\"");
        // The parser accepts an escaped slash, but the writer never needs one, so such a text does
        // not come back byte for byte.
        QTest::newRow("slash and é as themselves") << QVariant(QStringLiteral("/é")) << QByteArray("\"/\xc3\xa9\"");
        QTest::newRow("delete as itself") << QVariant(QString(QChar(0x7F))) << QByteArray("\"\x7f\"");
        QTest::newRow("pair as utf-8") << QVariant(QString::fromUtf8("\xf0\x9f\x98\x80"))
                                       << QByteArray("\"\xf0\x9f\x98\x80\"");
        // An unpaired surrogate has no UTF-8 form, so it is written as an escape, which the parser
        // reads back as the same unit.
        QTest::newRow("unpaired high") << QVariant(QString(QChar(0xD800))) << QByteArray("\"\\ud800\"");
        // The first DBFF has no partner and is escaped; the second forms U+10FFFF with DFFF. The
        // writer therefore has to look at the next unit without consuming it.
        QTest::newRow("unpaired low after high")
            << QVariant(QString(QChar(0xDBFF)) + QChar(0xDBFF) + QChar(0xDFFF)) << QByteArray("\"\\udbff\xf4\x8f\xbf\xbf\"");
        QTest::newRow("reversed pair") << QVariant(QString(QChar(0xDC00)) + QChar(0xD800))
                                       << QByteArray("\"\\udc00\\ud800\"");
        QTest::newRow("integer") << QVariant(5) << QByteArray("5");
        QTest::newRow("negative long long") << QVariant(std::numeric_limits<qlonglong>::min())
                                            << QByteArray("-9223372036854775808");
        // The value is beyond the signed range, so it must not be converted to long long before
        // writing. Read back, it would be a double.
        QTest::newRow("unsigned long long") << QVariant(std::numeric_limits<qulonglong>::max())
                                            << QByteArray("18446744073709551615");
        // The added .0 keeps the type: written as 5, the value would be read back as an integer.
        QTest::newRow("5.0") << QVariant(5.0) << QByteArray("5.0");
        QTest::newRow("-0.0") << QVariant(-0.0) << QByteArray("-0.0");
        QTest::newRow("1.5") << QVariant(1.5) << QByteArray("1.5");
        QTest::newRow("0.1") << QVariant(0.1) << QByteArray("0.1");
        // The exponent already marks a double, so no .0 is added.
        QTest::newRow("1e300") << QVariant(1e300) << QByteArray("1e+300");
        QTest::newRow("float") << QVariant(0.5f) << QByteArray("0.5");
        OrderedJsonObject inner;
        inner.insert(QStringLiteral("z"), 1.5);
        inner.insert(QStringLiteral("a"), QVariant::fromValue(nullptr));
        OrderedJsonObject ordered;
        // A plain map inside an ordered object is still sorted, so x comes before y, while the
        // ordered object beside it keeps z before a.
        ordered.insert(QStringLiteral("b"), QVariantMap{{QStringLiteral("y"), 1}, {QStringLiteral("x"), 2}});
        ordered.insert(QStringLiteral("a"), QVariant::fromValue(inner));
        ordered.insert(QStringLiteral("B"), QVariant::fromValue(OrderedJsonObject()));
        QTest::newRow("ordered object in its own order")
            << QVariant::fromValue(ordered) << QByteArray(R"({"b":{"x":2,"y":1},"a":{"z":1.5,"a":null},"B":{}})");
    }
    void writes()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(ExactJson::write(value), expected);
    }

    void doublesReadBackAsTheSameDouble_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("5.0") << 5.0;
        QTest::newRow("-0.0") << -0.0;
        // The sum is not the double nearest to 0.3, so rounding to fewer digits would read back as
        // a different number.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2;
        QTest::newRow("1e20") << 1e20;
        QTest::newRow("2^63") << 9223372036854775808.0;
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        // The smallest positive double must neither be written as zero nor be taken for an
        // underflow when read.
        QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("1e-7") << 1e-7;
    }
    void doublesReadBackAsTheSameDouble()
    {
        QFETCH(double, number);
        const QByteArray text = ExactJson::write(number);
        const std::optional<QVariant> value = ExactJson::parse(text);
        QVERIFY2(value, text.constData());
        // Whole values such as 5.0 are the risk here: without a mark in the text they would return
        // as long long.
        QCOMPARE(value->typeId(), QMetaType::Double);
        QVERIFY2(sameJsonValue(*value, QVariant(number)), text.constData());
    }

    void valuesWithoutJsonFormFail_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NaN") << QVariant(std::nan(""));
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity());
        // The failure has to come out of a nested value too, so that no partly written text is
        // returned.
        QTest::newRow("NaN inside a map")
            << QVariant(QVariantMap{{QStringLiteral("a"), QVariantList{1, std::nan("")}}});
        // A hash is refused although a QVariantMap with the same entries is written; its iteration
        // order is not fixed.
        QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("a"), 1}});
        // Bytes and dates are refused instead of being turned into strings, since reading them
        // back would give another type.
        QTest::newRow("bytes") << QVariant(QByteArray("a"));
        QTest::newRow("date") << QVariant(QDate(2026, 1, 1));
    }
    void valuesWithoutJsonFormFail()
    {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(FormatException, ExactJson::write(value));
    }

    void nestedDocumentRoundTrips()
    {
        // The text is already in the writer's form, with sorted keys, no spaces, lower-case
        // escapes and 1e+300 with its plus sign. Only so can the result be compared byte for byte;
        // edits here have to keep that form.
        const QByteArray text = "{\"accounts\":[{\"balanceRevezUnits\":12500,\"id\":\"a\\u0001\\ud800\","
                                R"("policy":null,"ratio":0.25,"scores":[5,5.0,-3,1e+300,-0.0],"verified":true},)"
                                R"({"nested":{"deeper":[[{}],[]]},"off":false}],"count":9007199254740991})";
        const std::optional<QVariant> value = ExactJson::parse(text);
        QVERIFY(value);
        const QVariantList scores = value->toMap()[QStringLiteral("accounts")].toList()[0].toMap()[QStringLiteral("scores")].toList();
        // The list holds 5 and 5.0 side by side, and they must stay an integer and a double.
        QVERIFY(ExactJson::isInteger(scores[0]));
        QVERIFY(!ExactJson::isInteger(scores[1]));

        const QByteArray written = ExactJson::write(*value);
        QCOMPARE(written, text);
        const std::optional<QVariant> again = ExactJson::parse(written);
        QVERIFY(again);
        QVERIFY(sameJsonValue(*again, *value));
        // The typed comparison catches what QVariant's own == lets through.
        QVERIFY(!sameJsonValue(QVariant(qlonglong(5)), QVariant(5.0)));
    }

    void keepsObjectOrderWhenAsked()
    {
        // In both maps the keys are out of alphabetical order, so a parser that sorted them would
        // fail the comparison below.
        const QByteArray text = "{\"queue\":{\"z\":1,\"a\":{\"y\":true,\"b\":null}},\"list\":[{\"k\":2,\"c\":3}]}";
        const std::optional<QVariant> value = exact_json::parseKeepingOrder(text);
        QVERIFY(value);
        QCOMPARE(ExactJson::write(*value), text);
        // Inner objects are ordered objects as well, so each level is unpacked as
        // OrderedJsonObject and not as a map.
        const OrderedJsonObject queue = value->value<OrderedJsonObject>().value(QStringLiteral("queue")).value<OrderedJsonObject>();
        QCOMPARE(queue.entries().constFirst().first, QStringLiteral("z"));
        QVERIFY(ExactJson::isInteger(queue.value(QStringLiteral("z"))));
        // The same texts are refused.
        QVERIFY(!exact_json::parseKeepingOrder("{\"a\":1,\"a\":2}"));
        QVERIFY(!exact_json::parseKeepingOrder("{\"a\":1,}"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ExactJsonTest)
#include "exact_json_test.moc"
