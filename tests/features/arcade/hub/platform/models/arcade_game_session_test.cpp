/*
 * Pins how a single game round is read from its stored map, what is refused and with which
 * sentence, and how the round is written again. One valid JSON text is the base: rows lay a small
 * patch over it, or remove keys, and compare the sentence raised by ArcadeGameSession::fromJson.
 * Rows with two faults fix the order of the checks. Accepted rows also go through text and back,
 * and must come out equal. The remaining slots look at defaults, times in UTC, key order, number
 * kinds and the independence of a round from the values it was made of.
 */
#include "../arcade_json_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QTest>

namespace {
// The seven sentences of the round reader; a date-time fault has a text of its own.
const QString kOtherError = QStringLiteral("(another format error)");

// The numbers agree with one another: 6 correct and 2 incorrect make 8 attempts, 6 / 8 is the
// accuracy of 0.75, and the two times lie 180,000 ms apart. The pack keys are absent, and
// extraMetrics holds one integer and one real. Many rows build on this text, so a change here can
// shift what they test.
const QByteArray kValidRound = R"({"sessionId":"round-1","playerId":"arcade_player:7","gameId":"meteor_maths",
    "startedAt":"2024-05-01T10:20:30.123Z","completedAt":"2024-05-01T10:23:30.123Z","durationMs":180000,
    "difficulty":3,"correct":6,"incorrect":2,"attempts":8,"level":3,"score":600,"accuracy":0.75,
    "reactionTimeMean":812.5,"reactionTimeMedian":790,"reactionTimeVariability":40.25,"omissionErrors":null,
    "commissionErrors":null,"highestStreak":4,"practiceXp":0,"xpEarned":12,"revezEarnedUnits":1500,
    "skillResults":{"number_sense":0.75,"arithmetic":1},"extraMetrics":{"finalDifficulty":3,"cognitiveStep":2.5},
    "appVersion":"1.4.0","deviceType":"desktop","measurementVersion":"arcade-assessment-fixed-v1",
    "language":"af","contentVersion":"meteor_maths-v1"})";

// Goes through the exact parser because the reader tells 3 from 3.0; a parser that turned both
// into a double would make the rows on number kinds meaningless.
QVariantMap parsed(const QByteArray &text)
{
    return arcade_json::exactMap(text);
}

// The valid round with `patch`'s keys set over it and `removed` taken out.
QVariantMap roundWith(const QByteArray &patch, const QStringList &removed = {})
{
    QVariantMap map = arcade_json::merged(parsed(kValidRound), patch);
    // Removal comes after the patch, so a key named in both ends up missing. A patch can set a key
    // to null but cannot take it away, and the two cases are tested apart.
    for (const QString &key : removed)
        map.remove(key);
    return map;
}

// Turns the outcome into something a table can name: empty for an accepted map, one of the seven
// sentences as it stands, or kOtherError for any other text. The rows on dates can thus expect a
// refusal without fixing its wording.
QString readError(const QVariantMap &map)
{
    const QString error = arcade_json::formatErrorOf([&] { ArcadeGameSession::fromJson(map); });
    // The empty entry stands for "no error"; without it an accepted map would be reported as
    // kOtherError. A new sentence in the reader has to be added here before a row can expect it.
    const QStringList sentences = {"", "Incomplete Skill Pack activity.", "Invalid Arcade session metric.",
                                   "Invalid Arcade content language or version.",
                                   "Invalid Arcade session chronology or accuracy.",
                                   "Invalid Arcade skill indicators.", "Invalid Arcade session counts.",
                                   "Invalid Arcade session identity."};
    return sentences.contains(error) ? error : kOtherError;
}

// Through the compact text and back, as a journal stores it.
ArcadeGameSession throughText(const ArcadeGameSession &round)
{
    return ArcadeGameSession::fromJson(arcade_json::storedForm(round.toJson()));
}

// Builds the text of a JSON object with numbered keys: prefix "s", 2 entries and value "0.5" give
// {"s0":0.5,"s1":0.5}. `value` is inserted as raw JSON, so a text would need its own quotes.
QByteArray objectWith(const QString &prefix, int entries, const QByteArray &value)
{
    QByteArray text = "{";
    for (int i = 0; i < entries; ++i)
        text += (i ? "," : "") + QStringLiteral("\"%1%2\":").arg(prefix).arg(i).toUtf8() + value;
    return text + "}";
}

// The text must be a time the parser accepts, since its result is dereferenced without a check.
ArcadeTime at(const char *text)
{
    return *ArcadeTimeText::parse(QString::fromLatin1(text));
}

// A round made by the constructor instead of from JSON, with what kValidRound lacks: a pack,
// microseconds and an unknown accuracy. Its span is 30,376.544 ms, given as 30,377. Both maps are
// deliberately out of alphabetical order, so a writer that sorted keys would be noticed, and
// extraMetrics mixes an integer with a real.
ArcadeGameSession packRound()
{
    return ArcadeGameSession(QStringLiteral("s-9"), QStringLiteral("learner-1"), QStringLiteral("cargo_recall"),
                             ArcadePackActivity{QStringLiteral("memory_booster"), QStringLiteral("run-1"), 2},
                             at("2024-05-01T10:20:30.123456Z"), at("2024-05-01T10:21:00.5Z"), 30377, 2, 5, 3, 9,
                             std::nullopt, 500, 1, 0, 3, std::nullopt, 410.5, 400.0, 12.0, 25, 0, 0,
                             {{QStringLiteral("visual_memory"), 0.625}, {QStringLiteral("spatial_reasoning"), 0.5}},
                             {{QStringLiteral("zeta"), QVariant(qlonglong(-4))}, {QStringLiteral("alpha"), 0.5}},
                             QStringLiteral("2.0"), QString(), QStringLiteral("arcade-cognitive-v2"),
                             QStringLiteral("en"), QStringLiteral("arcade-cognitive-v2"));
}
} // namespace

class ArcadeGameSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("error");
        const QString pack = QStringLiteral("Incomplete Skill Pack activity.");
        const QString metric = QStringLiteral("Invalid Arcade session metric.");
        const QString content = QStringLiteral("Invalid Arcade content language or version.");
        const QString chronology = QStringLiteral("Invalid Arcade session chronology or accuracy.");
        const QString indicators = QStringLiteral("Invalid Arcade skill indicators.");
        const QString counts = QStringLiteral("Invalid Arcade session counts.");
        const QString identity = QStringLiteral("Invalid Arcade session identity.");
        const QString ok;

        QTest::newRow("valid") << roundWith("{}") << ok;
        // Null counts as absent: three nulls mean a round outside any pack.
        QTest::newRow("pack fields all null")
            << roundWith(R"({"packId":null,"packSessionId":null,"packActivityIndex":null})") << ok;
        QTest::newRow("in a pack")
            << roundWith(R"({"packId":"reading_booster","packSessionId":"run","packActivityIndex":0})") << ok;
        // Index 0 is a value, not a missing one, so a pack that has nothing but its index is
        // incomplete.
        QTest::newRow("only packActivityIndex 0") << roundWith(R"({"packActivityIndex":0})") << pack;
        // Three different faults in the pack keys end in three sentences: a real as index is an
        // incomplete pack, the integer -1 is a bad metric, and a pack id that is not text is a bad
        // identity.
        QTest::newRow("pack index 1.0") << roundWith(R"({"packId":"p","packSessionId":"r","packActivityIndex":1.0})")
                                        << pack;
        // packSessionId is missing and sessionId is empty; the pack sentence shows that
        // completeness of the pack is checked before identity.
        QTest::newRow("bad pack and bad id: pack first")
            << roundWith(R"({"packId":"p","packActivityIndex":0,"sessionId":""})") << pack;
        QTest::newRow("pack index -1") << roundWith(R"({"packId":"p","packSessionId":"r","packActivityIndex":-1})")
                                       << metric;
        QTest::newRow("pack id a number") << roundWith(R"({"packId":5,"packSessionId":"r","packActivityIndex":0})")
                                          << identity;

        QTest::newRow("startedAt unparsable") << roundWith(R"({"startedAt":"yesterday"})") << kOtherError;
        // A day that does not exist is refused, not rolled over into March.
        QTest::newRow("startedAt 30 February") << roundWith(R"({"startedAt":"2024-02-30T10:00:00Z"})") << kOtherError;
        QTest::newRow("startedAt missing") << roundWith("{}", {"startedAt"}) << kOtherError;
        QTest::newRow("completedAt a number") << roundWith(R"({"completedAt":1714558830123})") << kOtherError;
        // Three faults in one map, and the date is the one reported, ahead of accuracy and
        // difficulty.
        QTest::newRow("date before everything else")
            << roundWith(R"({"completedAt":null,"accuracy":-1,"difficulty":0})") << kOtherError;

        QTest::newRow("accuracy 1") << roundWith(R"({"accuracy":1})") << ok;
        // The two ends of the range answer differently: above 1 is reported with the chronology,
        // below 0 as a bad metric like other negative numbers.
        QTest::newRow("accuracy 1.0001") << roundWith(R"({"accuracy":1.0001})") << chronology;
        QTest::newRow("accuracy -0.1") << roundWith(R"({"accuracy":-0.1})") << metric;
        // Text is not converted, even where it would read as a valid number.
        QTest::newRow("accuracy as text") << roundWith(R"({"accuracy":"0.5"})") << metric;
        QTest::newRow("accuracy null") << roundWith(R"({"accuracy":null})") << ok;

        QTest::newRow("language de") << roundWith(R"({"language":"de"})") << content;
        // The codes match by exact case, so "EN" is as unknown as "de".
        QTest::newRow("language EN") << roundWith(R"({"language":"EN"})") << content;
        QTest::newRow("content version of 128")
            << roundWith(QByteArray(R"({"contentVersion":")") + QByteArray(128, 'v') + "\"}") << ok;
        QTest::newRow("content version of 129")
            << roundWith(QByteArray(R"({"contentVersion":")") + QByteArray(129, 'v') + "\"}") << content;
        // 128 UTF-16 units: 64 characters outside the basic plane.
        QTest::newRow("content version of 64 astral characters")
            << roundWith(QByteArray(R"({"contentVersion":")") + QByteArray("\xf0\x9f\x9a\x80").repeated(64) + "\"}")
            << ok;
        // 65 × 2 = 130 units, over the limit of 128 although there are just 65 characters. Bytes
        // are not the measure either: the 64 characters accepted above take 256 bytes in UTF-8.
        QTest::newRow("content version of 65 astral characters")
            << roundWith(QByteArray(R"({"contentVersion":")") + QByteArray("\xf0\x9f\x9a\x80").repeated(65) + "\"}")
            << content;
        // An empty version is refused, whereas an absent one takes the default.
        QTest::newRow("content version empty") << roundWith(R"({"contentVersion":""})") << content;

        // The duration stays at 180,000 ms while the times now coincide. Reading a single round
        // does not hold the two against each other; that is left to the battery.
        QTest::newRow("completedAt equal to startedAt") << roundWith(R"({"completedAt":"2024-05-01T10:20:30.123Z"})")
                                                        << ok;
        QTest::newRow("completedAt 1 ms before startedAt")
            << roundWith(R"({"completedAt":"2024-05-01T10:20:30.122Z"})") << chronology;
        // Rounded to milliseconds this would become 30.123 and equal the start, so the refusal
        // needs the microseconds.
        QTest::newRow("completedAt 1 µs before startedAt")
            << roundWith(R"({"completedAt":"2024-05-01T10:20:30.122999Z"})") << chronology;

        // Forty entries are the most a map may hold, and the limit is the same for skill results
        // and extra metrics.
        QTest::newRow("40 skill results") << roundWith("{\"skillResults\":" + objectWith("s", 40, "0.5") + "}") << ok;
        QTest::newRow("41 skill results") << roundWith("{\"skillResults\":" + objectWith("s", 41, "0.5") + "}")
                                          << indicators;
        QTest::newRow("41 extra metrics") << roundWith("{\"extraMetrics\":" + objectWith("m", 41, "1") + "}")
                                          << indicators;
        QTest::newRow("skill result 1.5") << roundWith(R"({"skillResults":{"logic":1.5}})") << indicators;
        QTest::newRow("skill result as text") << roundWith(R"({"skillResults":{"logic":"1"}})") << indicators;
        QTest::newRow("skill results a list") << roundWith(R"({"skillResults":[0.5]})") << indicators;
        // Null is not read as absent inside the maps, unlike in the optional fields of the round.
        QTest::newRow("extra metric null") << roundWith(R"({"extraMetrics":{"grade":null}})") << indicators;
        // Extra metrics have no lower bound of zero, in contrast to the named metrics.
        QTest::newRow("negative extra metric") << roundWith(R"({"extraMetrics":{"grade":-3}})") << ok;

        QTest::newRow("difficulty 0") << roundWith(R"({"difficulty":0})") << counts;
        // Both values are bad; the counts sentence wins, so the range of the difficulty is checked
        // before the duration.
        QTest::newRow("difficulty 0 with a negative duration") << roundWith(R"({"difficulty":0,"durationMs":-1})")
                                                               << counts;
        QTest::newRow("difficulty 21") << roundWith(R"({"difficulty":21})") << counts;
        // The value would be in range, but a real is refused where an integer is due, even without
        // a fraction.
        QTest::newRow("difficulty 3.0") << roundWith(R"({"difficulty":3.0})") << metric;
        QTest::newRow("correct 2.0") << roundWith(R"({"correct":2.0})") << metric;
        // 6 correct and 2 incorrect need at least 8 attempts. More attempts than that are allowed,
        // since an attempt may be neither.
        QTest::newRow("attempts below correct and incorrect") << roundWith(R"({"attempts":7})") << counts;
        // Missing counts become 0, and the accuracy of 0.75 left in the map is not checked against
        // them.
        QTest::newRow("counts absent") << roundWith("{}", {"correct", "incorrect", "attempts"}) << ok;

        // 2^53 - 1 is the end of the range in which a double holds each integer exactly. The next
        // value would fit 64 bits with ease and is refused all the same.
        QTest::newRow("duration 2^53 - 1") << roundWith(R"({"durationMs":9007199254740991})") << ok;
        QTest::newRow("duration 2^53") << roundWith(R"({"durationMs":9007199254740992})") << metric;
        QTest::newRow("attempts 2^53") << roundWith(R"({"attempts":9007199254740992})") << metric;
        // About 10^20, past the 64-bit maximum of roughly 9.2 × 10^18; it must be refused, not
        // wrapped or clamped.
        QTest::newRow("score beyond 64 bits") << roundWith(R"({"score":99999999999999999999})") << metric;
        QTest::newRow("level 1.0") << roundWith(R"({"level":1.0})") << metric;
        QTest::newRow("highest streak -1") << roundWith(R"({"highestStreak":-1})") << metric;
        QTest::newRow("reaction time -0.5") << roundWith(R"({"reactionTimeMedian":-0.5})") << metric;
        QTest::newRow("xp as text") << roundWith(R"({"xpEarned":"12"})") << metric;

        QTest::newRow("empty sessionId") << roundWith(R"({"sessionId":""})") << identity;
        QTest::newRow("sessionId of 201")
            << roundWith(QByteArray(R"({"sessionId":")") + QByteArray(201, 's') + "\"}") << identity;
        // Ids may have up to 200 characters, with 200 itself included.
        QTest::newRow("sessionId of 200")
            << roundWith(QByteArray(R"({"sessionId":")") + QByteArray(200, 's') + "\"}") << ok;
        QTest::newRow("playerId a number") << roundWith(R"({"playerId":7})") << identity;
        QTest::newRow("gameId missing") << roundWith("{}", {"gameId"}) << identity;
        // A missing game id and a negative duration together: identity is checked first.
        QTest::newRow("identity before metrics") << roundWith(R"({"gameId":null,"durationMs":-1})") << identity;

        // The app version shares the sentence for content language and version.
        QTest::newRow("appVersion a number") << roundWith(R"({"appVersion":5})") << content;
        QTest::newRow("measurementVersion null") << roundWith(R"({"measurementVersion":null})") << ok;
    }
    void reading()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QString, error);
        QCOMPARE(readError(map), error);
        // An accepted row must also survive being written and read again, so the edge values above
        // are tested in both directions.
        if (error.isEmpty()) {
            const ArcadeGameSession round = ArcadeGameSession::fromJson(map);
            QCOMPARE(throughText(round), round);
        }
    }

    void readsEveryField()
    {
        const ArcadeGameSession round = ArcadeGameSession::fromJson(parsed(kValidRound));
        QCOMPARE(round.sessionId(), QStringLiteral("round-1"));
        QCOMPARE(round.playerId(), QStringLiteral("arcade_player:7"));
        QVERIFY(!round.pack());
        QCOMPARE(ArcadeTimeText::write(round.startedAt()), QStringLiteral("2024-05-01T10:20:30.123Z"));
        QCOMPARE(round.durationMs(), 180000);
        QCOMPARE(round.difficulty(), 3);
        QCOMPARE(round.level(), std::optional<qint64>(3));
        QCOMPARE(round.omissionErrors(), std::nullopt);
        // Stored as the integer 790 and read as a double: for reaction times the kind of number
        // does not matter.
        QCOMPARE(round.reactionTimeMedian(), std::optional<double>(790.0));
        QCOMPARE(round.revezEarnedUnits(), 1500);
        QCOMPARE(round.skillResult(QStringLiteral("arithmetic")), std::optional<double>(1.0));
        // Extra metrics keep the kind they were stored with, 3 as an integer and 2.5 as a real.
        QCOMPARE(round.extraMetric(QStringLiteral("finalDifficulty")).typeId(), QMetaType::LongLong);
        QCOMPARE(round.extraMetric(QStringLiteral("cognitiveStep")).typeId(), QMetaType::Double);
        QCOMPARE(round.language(), QStringLiteral("af"));
        QCOMPARE(round.measuredAccuracy(), std::optional<double>(0.75));
        // The key joins game, the 3, language, content version and measurement version with
        // colons. Rounds that differ in one of these get different keys.
        QCOMPARE(round.comparisonKey(),
                 QStringLiteral("meteor_maths:3:af:meteor_maths-v1:arcade-assessment-fixed-v1"));
    }

    void absentValuesTakeTheirDefaults()
    {
        const ArcadeGameSession round = ArcadeGameSession::fromJson(
            parsed(R"({"sessionId":"s","playerId":"p","gameId":"g","startedAt":"2024-05-01T10:20:30Z",
                       "completedAt":"2024-05-01T10:20:30Z","language":null,"score":null})"));
        // Here the language is null and the two versions below are absent; both forms lead to the
        // default.
        QCOMPARE(round.language(), QStringLiteral("en"));
        QCOMPARE(round.contentVersion(), QStringLiteral("arcade-content-v1"));
        QCOMPARE(round.measurementVersion(), QStringLiteral("arcade-indicators-v1"));
        // The default is 1 and not 0, because a difficulty of 0 is refused.
        QCOMPARE(round.difficulty(), 1);
        QCOMPARE(round.correct() + round.incorrect() + round.attempts() + round.durationMs(), 0);
        QCOMPARE(round.practiceXp() + round.xpEarned() + round.revezEarnedUnits(), 0);
        QCOMPARE(round.appVersion(), QString());
        QCOMPARE(round.deviceType(), QString());
        QVERIFY(round.skillResults().isEmpty() && round.extraMetrics().isEmpty());
        QCOMPARE(round.score(), std::nullopt);
        // No accuracy and no attempt: unknown.
        QCOMPARE(round.measuredAccuracy(), std::nullopt);
        // With no accuracy stored it is worked out as correct / attempts: 3 / 4 = 0.75. The
        // divisor is the attempts, not correct plus incorrect, which would give 3 / 3 = 1.
        QCOMPARE(ArcadeGameSession::fromJson(roundWith(R"({"accuracy":null,"correct":3,"attempts":4,"incorrect":0})"))
                     .measuredAccuracy(),
                 std::optional<double>(0.75));
    }

    void timesAreReadIntoUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // 12:20:30 less two hours is 10:20:30 in UTC. In the next row the offset is negative and
        // has no colon: 23:50:30 plus 5:30 gives 05:20:30 on the following day.
        QTest::newRow("offset +02:00") << "2024-05-01T12:20:30.123+02:00" << "2024-05-01T10:20:30.123Z";
        QTest::newRow("offset -0530") << "2024-04-30T23:50:30.123-0530" << "2024-05-01T05:20:30.123Z";
        QTest::newRow("microseconds kept") << "2024-05-01T10:20:30.123456Z" << "2024-05-01T10:20:30.123456Z";
        // The seventh digit is cut off, not rounded; rounding .1234569 would give .123457.
        QTest::newRow("past microseconds dropped") << "2024-05-01T10:20:30.1234569Z" << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("tenths") << "2024-05-01T10:20:30.1Z" << "2024-05-01T10:20:30.100Z";
        QTest::newRow("no seconds") << "2024-05-01T10:20Z" << "2024-05-01T10:20:00.000Z";
        // 01:00 on 1 January less two hours is 23:00 on 31 December, so the year changes too.
        QTest::newRow("across a year") << "2025-01-01T01:00:00+02:00" << "2024-12-31T23:00:00.000Z";
    }
    void timesAreReadIntoUtc()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        // completedAt is set far ahead because the start moves from row to row. With the base
        // value, the start at the end of 2024 would fall after the completion and be refused.
        const ArcadeGameSession round = ArcadeGameSession::fromJson(
            roundWith(QStringLiteral(R"({"startedAt":"%1","completedAt":"2030-01-01T00:00:00Z"})").arg(text).toUtf8()));
        QCOMPARE(round.toJson().value(QStringLiteral("startedAt")).toString(), written);
    }

    void writesKeysInTheirOrder()
    {
        const QStringList roundKeys = {
            "sessionId", "playerId", "gameId", "startedAt", "completedAt", "durationMs", "difficulty", "correct",
            "incorrect", "attempts", "level", "score", "accuracy", "reactionTimeMean", "reactionTimeMedian",
            "reactionTimeVariability", "omissionErrors", "commissionErrors", "highestStreak", "practiceXp",
            "xpEarned", "revezEarnedUnits", "skillResults", "extraMetrics", "appVersion", "deviceType",
            "measurementVersion", "language", "contentVersion"};
        // Two nulls with different results: the unknown score is written as null and keeps its
        // key, while the null pack id leaves no pack keys behind.
        const OrderedJsonObject outside =
            ArcadeGameSession::fromJson(roundWith(R"({"score":null,"packId":null})")).toJson();
        QCOMPARE(arcade_json::keysOf(outside), roundKeys);
        QVERIFY(ExactJson::isNull(outside.value(QStringLiteral("score"))));
        QVERIFY(ExactJson::isNull(outside.value(QStringLiteral("omissionErrors"))));

        const OrderedJsonObject inPack = packRound().toJson();
        // The pack keys come as a block in front of the others, whose order stays the same.
        QCOMPARE(arcade_json::keysOf(inPack), QStringList({"packId", "packSessionId", "packActivityIndex"}) + roundKeys);
        // The maps in the order the record holds them, in the compact text too.
        const QByteArray text = ExactJson::write(QVariant::fromValue(inPack));
        QVERIFY2(text.startsWith(R"({"packId":"memory_booster","packSessionId":"run-1","packActivityIndex":2,)"),
                 text.constData());
        QVERIFY2(text.contains(R"("skillResults":{"visual_memory":0.625,"spatial_reasoning":0.5},)"
                               R"("extraMetrics":{"zeta":-4,"alpha":0.5})"),
                 text.constData());
        // One time with microseconds and one with whole milliseconds, which get six and three
        // digits.
        QVERIFY2(text.contains(R"("startedAt":"2024-05-01T10:20:30.123456Z","completedAt":"2024-05-01T10:21:00.500Z")"),
                 text.constData());
        // 400.0 keeps its ".0" in the text; written as 400 it would come back as an integer to an
        // exact parser.
        QVERIFY2(text.contains(R"("accuracy":null,"reactionTimeMean":410.5,"reactionTimeMedian":400.0,)"),
                 text.constData());
    }

    void roundTripsAndKeepsNumberKinds()
    {
        const ArcadeGameSession round = packRound();
        const ArcadeGameSession again = throughText(round);
        QCOMPARE(again, round);
        // The kinds are checked separately to show that -4 is still an integer and 0.5 a real
        // after the way through text.
        QCOMPARE(again.extraMetric(QStringLiteral("zeta")).typeId(), QMetaType::LongLong);
        QCOMPARE(again.extraMetric(QStringLiteral("alpha")).typeId(), QMetaType::Double);
        QCOMPARE(again.packActivityIndex(), std::optional<qint64>(2));
        // A metric's integer and real are different values.
        const ArcadeGameSession real = ArcadeGameSession::fromJson(roundWith(R"({"extraMetrics":{"finalDifficulty":3.0}})"));
        const ArcadeGameSession whole = ArcadeGameSession::fromJson(roundWith(R"({"extraMetrics":{"finalDifficulty":3}})"));
        QVERIFY(!(real == whole));
    }

    void withPracticeXpChangesOnlyThePracticeXp()
    {
        const ArcadeGameSession round = packRound();
        const ArcadeGameSession awarded = round.withPracticeXp(40);
        QCOMPARE(awarded.practiceXp(), 40);
        QCOMPARE(round.practiceXp(), 25);
        // Putting the old value of 25 back must give an equal round, which covers the fields not
        // compared one by one below.
        QCOMPARE(awarded.withPracticeXp(25), round);
        QCOMPARE(awarded.skillResults(), round.skillResults());
        QCOMPARE(awarded.extraMetrics(), round.extraMetrics());
    }

    void mapsAreTheRecordsOwn()
    {
        // The same key twice, and a list that is changed after the round is built. If the round
        // went on looking at this list, the 0.0 and the added "phonics" would show up in it.
        ArcadeSkillResults skills = {{QStringLiteral("logic"), 0.5}, {QStringLiteral("logic"), 0.75}};
        const ArcadeGameSession round(QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("alien_riddles"),
                                      std::nullopt, at("2024-05-01T10:00:00Z"), at("2024-05-01T10:00:00Z"), 0, 1, 0,
                                      0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, skills, {},
                                      QString(), QString(), QStringLiteral("m"), QStringLiteral("en"),
                                      QStringLiteral("c"));
        skills[0].second = 0.0;
        skills.append({QStringLiteral("phonics"), 1.0});
        // A key given twice is one entry holding the later value.
        QCOMPARE(round.skillResults(), ArcadeSkillResults({{QStringLiteral("logic"), 0.75}}));
    }
};

// As the class with Q_OBJECT is defined in this .cpp, the moc output is included right here and
// has to stay below the class.
KESTROVA_GUILESS_TEST_MAIN(ArcadeGameSessionTest)
#include "arcade_game_session_test.moc"
