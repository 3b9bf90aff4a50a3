/*
 * Checks the arithmetic that paces reading: splitting text into words, turning word counts and
 * speeds into microseconds and back, and reading a speed from loosely typed input. Times travel as
 * whole microseconds, and most tables pair ordinary values with the extremes of int and qint64 to
 * catch overflow. Each table-driven slot reads the columns that its _data partner declares, and no
 * state passes between slots. Many rows use 100 words per minute, where one word lasts exactly
 * 600000 microseconds.
 */
#include "test_environment.h"

#include "core/utils/reading_timing.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTest>
#include <QVariant>

#include <chrono>
#include <limits>

using Micros = std::chrono::microseconds;

// Makes Micros known to the meta-type system that carries test columns as variants. The macro has
// to stand outside every namespace, so it can't move into the block below.
Q_DECLARE_METATYPE(Micros)

namespace {

// The cast cuts toward zero, so pass only values that come to whole microseconds: 5.4 gives
// 5400000. Extreme limits are written as Micros directly in the tables, since a double can't hold
// them exactly.
Micros seconds(double value)
{
    return Micros(static_cast<qint64>(value * 1000000.0));
}

} // namespace

class ReadingTimingTest : public QObject
{
    Q_OBJECT

private slots:
    // A word is a run of letters or digits, and an apostrophe or hyphen belongs to it only when
    // letters or digits stand on both sides.
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");

        // The apostrophe in 'n has nothing before it, so it is left out and the word is just "n".
        QTest::newRow("leading apostrophe") << QStringLiteral("Die kat se 'n muis.")
                                            << QStringList{"Die", "kat", "se", "n", "muis"};
        QTest::newRow("hyphen and curly apostrophe") << QStringLiteral("well-known don\u2019t")
                                                     << QStringList{"well-known", QStringLiteral("don\u2019t")};
        // Joiners may repeat within one word as long as letters separate them.
        QTest::newRow("chained joiners") << QStringLiteral("rock'n'roll") << QStringList{"rock'n'roll"};
        QTest::newRow("lone hyphen") << QStringLiteral("x - y") << QStringList{"x", "y"};
        QTest::newRow("trailing hyphen") << QStringLiteral("end-") << QStringList{"end"};
        // The second hyphen follows a hyphen instead of a letter, so the word ends at "a" and "b"
        // starts a new one.
        QTest::newRow("double joiner splits") << QStringLiteral("a--b") << QStringList{"a", "b"};
        // Points and commas are not joiners, so 3.14 counts as two words and 1,000 in the next row
        // does as well.
        QTest::newRow("decimal point") << QStringLiteral("3.14") << QStringList{"3", "14"};
        QTest::newRow("abbreviation and thousands") << QStringLiteral("e.g. 1,000") << QStringList{"e", "g", "1", "000"};
        QTest::newRow("Latin-1 letters") << QStringLiteral("na\u00efve caf\u00e9 Stra\u00dfe")
                                         << QStringList{QStringLiteral("na\u00efve"), QStringLiteral("caf\u00e9"),
                                                        QStringLiteral("Stra\u00dfe")};
        // These are the first and last characters of the three accented ranges, so a range that is
        // off by one at either end fails here.
        QTest::newRow("range ends") << QStringLiteral("\u00c0\u00d6 \u00d8\u00f6 \u00f8\u00ff")
                                    << QStringList{QStringLiteral("\u00c0\u00d6"), QStringLiteral("\u00d8\u00f6"),
                                                   QStringLiteral("\u00f8\u00ff")};
        // The multiplication and division signs sit in the gaps between the accented ranges, at
        // U+00D7 and U+00F7. One range from U+00C0 to U+00FF would wrongly count them as letters.
        QTest::newRow("times and divide") << QStringLiteral("\u00d7\u00f7") << QStringList{};
        QTest::newRow("sign splits a word") << QStringLiteral("2\u00d73") << QStringList{"2", "3"};
        // U+0149 is a letter, but it lies past U+00FF where the ranges stop, so it gives no word.
        QTest::newRow("beyond Latin-1") << QStringLiteral("\u0149") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    // The list, the count and the spans must agree on every row, since they are three views of the
    // same split.
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(ReadingTiming::wordsIn(text), words);
        QCOMPARE(ReadingTiming::countWords(text), words.size());
        const QList<ReadingWord> spans = ReadingTiming::wordSpansIn(text);
        // QCOMPARE leaves the function on a mismatch, so the loop below can index words with the
        // positions of spans.
        QCOMPARE(spans.size(), words.size());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans.at(i).text, words.at(i));
            // Cutting the original text at the reported start has to give the word back, which
            // ties start to positions in the QString and not to a count of visible characters.
            QCOMPARE(text.mid(spans.at(i).start, spans.at(i).text.size()), words.at(i));
        }
    }

    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("starts");

        QTest::newRow("plain") << QStringLiteral("Die kat") << QList<qsizetype>{0, 4};
        // The emoji is two UTF-16 units: "Hi" starts at 3, not 2.
        QTest::newRow("emoji first") << QStringLiteral("\U0001F600 Hi there") << QList<qsizetype>{3, 6};
    }

    // Only the start positions are compared. With the emoji in units 0 and 1 and a space at 2,
    // "Hi" starts at 3, the next space is 5 and "there" starts at 6.
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, starts);
        QList<qsizetype> actual;
        for (const ReadingWord &word : ReadingTiming::wordSpansIn(text))
            actual.append(word.start);
        QCOMPARE(actual, starts);
    }

    void patternIsShared()
    {
        // Comparing addresses shows that both calls return the same object, so the expression
        // isn't built anew on each call.
        QCOMPARE(&ReadingTiming::wordPattern(), &ReadingTiming::wordPattern());
        // Each joiner must be followed by at least one letter or digit, which is what leaves out a
        // trailing hyphen and splits at a double one. The pattern is pinned as text, so any edit
        // to it has to be repeated here.
        QCOMPARE(ReadingTiming::wordPattern().pattern(),
                 QStringLiteral("[A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff0-9]+(?:['\u2019\\-][A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff0-9]+)*"));
    }

    // The duration is words * 60000000 / wpm, rounded to the nearest microsecond. 7 words at 90
    // give 4666666.67, so 4666667. A count or speed of zero or less gives 0 and never reaches the
    // division.
    void durations_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<qint64>("micros");

        QTest::newRow("1 at 100") << 1 << 100 << qint64(600000);
        QTest::newRow("7 at 90 rounds up") << 7 << 90 << qint64(4666667);
        QTest::newRow("1 at 7 rounds down") << 1 << 7 << qint64(8571429);
        QTest::newRow("no words") << 0 << 100 << qint64(0);
        QTest::newRow("no speed") << 5 << 0 << qint64(0);
        QTest::newRow("negative speed") << 5 << -3 << qint64(0);
        QTest::newRow("negative words") << -5 << 100 << qint64(0);
        // The product is 6 * 10^16, far past int but well inside qint64, so the calculation has to
        // widen before it multiplies.
        QTest::newRow("huge words at 1") << 1000000000 << 1 << qint64(60000000000000000);
        QTest::newRow("largest int at 1")
            << std::numeric_limits<int>::max() << 1 << qint64(std::numeric_limits<int>::max()) * 60000000;
    }

    void durations()
    {
        QFETCH(int, words);
        QFETCH(int, wpm);
        QFETCH(qint64, micros);
        QCOMPARE(ReadingTiming::durationForWords(words, wpm).count(), micros);
    }

    // At the fixed speed of 100, word n is due at n * 600000 microseconds. The delay is that
    // deadline minus the elapsed time, and never less than 0: for word 2 at 700000 it is 1200000 -
    // 700000 = 500000.
    void deadlines_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<Micros>("elapsed");
        QTest::addColumn<qint64>("delay");

        QTest::newRow("passed deadline") << 1 << Micros(700000) << qint64(0);
        QTest::newRow("exactly due") << 1 << Micros(600000) << qint64(0);
        QTest::newRow("still ahead") << 2 << Micros(700000) << qint64(500000);
        // Time before the start lengthens the wait: 600000 + 400000 = 1000000.
        QTest::newRow("negative elapsed adds up") << 1 << Micros(-400000) << qint64(1000000);
        // Subtracting the smallest qint64 would overflow, so the result has to stop at the largest
        // value instead of wrapping to a negative delay.
        QTest::newRow("most negative elapsed saturates")
            << 1 << Micros(std::numeric_limits<qint64>::min()) << std::numeric_limits<qint64>::max();
    }

    void deadlines()
    {
        QFETCH(int, words);
        QFETCH(Micros, elapsed);
        QFETCH(qint64, delay);
        QCOMPARE(ReadingTiming::delayUntilWordDeadline(words, elapsed, 100).count(), delay);
    }

    // The index counts from 0 and moves on at the exact boundary: 599999 is still word 0 and
    // 600000 is word 1. It is held between 0 and count - 1, so 60 s, which would be word 100,
    // gives 9.
    void wordIndex_data()
    {
        QTest::addColumn<Micros>("elapsed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("index");

        QTest::newRow("just before the second") << Micros(599999) << 10 << 100 << 0;
        QTest::newRow("the second") << Micros(600000) << 10 << 100 << 1;
        QTest::newRow("last at 5.4 s") << seconds(5.4) << 10 << 100 << 9;
        QTest::newRow("past the end") << seconds(60) << 10 << 100 << 9;
        QTest::newRow("negative time") << seconds(-1) << 10 << 100 << 0;
        // With no words the result is still 0, so a caller must check the count before using it as
        // an index.
        QTest::newRow("no words") << seconds(5) << 0 << 100 << 0;
        QTest::newRow("no speed") << seconds(5) << 10 << 0 << 0;
        // Multiplying this elapsed time by the speed would overflow qint64; the answer must still
        // be the last word.
        QTest::newRow("huge time, huge speed") << Micros(std::numeric_limits<qint64>::max()) << 10 << 1000000 << 9;
    }

    void wordIndex()
    {
        QFETCH(Micros, elapsed);
        QFETCH(int, count);
        QFETCH(int, wpm);
        QFETCH(int, index);
        QCOMPARE(ReadingTiming::wordIndexAtElapsed(elapsed, count, wpm), index);
    }

    // Speed is words per minute rounded to the nearest whole number: 150 words in 95 s is 94.74,
    // so 95. Without positive time or words it is 0.
    void measuredSpeed_data()
    {
        QTest::addColumn<Micros>("elapsed");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("wpm");

        QTest::newRow("150 in 95 s") << seconds(95) << 150 << 95;
        QTest::newRow("half rounds up") << seconds(40) << 1 << 2; // 1.5 wpm
        QTest::newRow("no time") << Micros(0) << 50 << 0;
        QTest::newRow("negative time") << seconds(-3) << 50 << 0;
        QTest::newRow("no words") << seconds(10) << 0 << 0;
        // 10^9 words in one microsecond works out at 6 * 10^16 per minute, which doesn't fit the
        // int result, so it stops at the largest int.
        QTest::newRow("saturates") << Micros(1) << 1000000000 << std::numeric_limits<int>::max();
    }

    void measuredSpeed()
    {
        QFETCH(Micros, elapsed);
        QFETCH(int, words);
        QFETCH(int, wpm);
        QCOMPARE(ReadingTiming::measuredWpm(elapsed, words), wpm);
    }

    // Remaining time is rounded up to whole seconds, so the display reaches 0 only when no time is
    // left: 1 microsecond shows 1, and 1000001 shows 2.
    void secondsShown_data()
    {
        QTest::addColumn<Micros>("remaining");
        QTest::addColumn<qint64>("shown");

        QTest::newRow("negative") << seconds(-5) << qint64(0);
        QTest::newRow("zero") << Micros(0) << qint64(0);
        QTest::newRow("one microsecond") << Micros(1) << qint64(1);
        QTest::newRow("0.2 s") << seconds(0.2) << qint64(1);
        QTest::newRow("one second") << Micros(1000000) << qint64(1);
        QTest::newRow("just over a second") << Micros(1000001) << qint64(2);
        // Rounding up by adding 999999 before dividing would overflow for this input, so the value
        // guards against that shortcut.
        QTest::newRow("largest") << Micros(std::numeric_limits<qint64>::max()) << qint64(9223372036855);
    }

    void secondsShown()
    {
        QFETCH(Micros, remaining);
        QFETCH(qint64, shown);
        QCOMPARE(ReadingTiming::displaySecondsRemaining(remaining), shown);
    }

    // The slot below passes 100 as the fallback, so rows expecting 100 for unusable input show
    // that the fallback came back. Readable numbers are rounded to whole ones, with halves going
    // away from zero.
    void parseWpm_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("speed");

        QTest::newRow("text") << QVariant(QStringLiteral("120")) << 120;
        QTest::newRow("padded half") << QVariant(QStringLiteral(" 99.5 ")) << 100;
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << 100;
        QTest::newRow("absent") << QVariant() << 100;
        QTest::newRow("empty text") << QVariant(QString()) << 100;
        // Zero is a readable number and is returned as it is, not replaced by the fallback.
        QTest::newRow("zero text") << QVariant(QStringLiteral("0")) << 0;
        QTest::newRow("signed exponent") << QVariant(QStringLiteral("+1.5e2")) << 150;
        // -2.5 becomes -3, not -2, and the floating-point row below has to agree with the text
        // form.
        QTest::newRow("negative text half") << QVariant(QStringLiteral("-2.5")) << -3;
        // The whole text has to be a number: a valid start such as 12 isn't enough, and
        // hexadecimal isn't accepted.
        QTest::newRow("trailing junk") << QVariant(QStringLiteral("12abc")) << 100;
        QTest::newRow("hex text") << QVariant(QStringLiteral("0x10")) << 100;
        QTest::newRow("integer") << QVariant(180) << 180;
        QTest::newRow("64-bit integer") << QVariant(qint64(90)) << 90;
        QTest::newRow("floating half") << QVariant(2.5) << 3;
        QTest::newRow("negative floating half") << QVariant(-2.5) << -3;
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 100;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << 100;
        QTest::newRow("inf text") << QVariant(QStringLiteral("inf")) << 100;
        QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << 100;
        // 3000000000 is above the largest int, 2147483647. It must give the fallback, not a
        // wrapped or clamped value, whether it arrives as a number or as text.
        QTest::newRow("beyond int") << QVariant(qint64(3000000000)) << 100;
        QTest::newRow("beyond int text") << QVariant(QStringLiteral("3e9")) << 100;
        // A boolean is not taken as 1, although QVariant could convert it.
        QTest::newRow("boolean") << QVariant(true) << 100;
        QTest::newRow("JSON number") << QVariant::fromValue(QJsonValue(140.4)) << 140;
        QTest::newRow("JSON text") << QVariant::fromValue(QJsonValue(QStringLiteral("75"))) << 75;
        // A default QJsonValue is a JSON null, so this and the nullptr row are the two ways of
        // passing an explicit null.
        QTest::newRow("JSON null") << QVariant::fromValue(QJsonValue()) << 100;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << 100;
    }

    void parseWpm()
    {
        QFETCH(QVariant, value);
        QFETCH(int, speed);
        QCOMPARE(ReadingTiming::parseWpm(value, 100), speed);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReadingTimingTest)

#include "reading_timing_test.moc"
