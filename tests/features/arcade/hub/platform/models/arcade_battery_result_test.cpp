/*
 * Checks how a finished assessment battery is stored and read back, and the catalogue of checks
 * that it names. A two-round attention result is built, turned into its stored map, patched and
 * handed to ArcadeAssessmentResult::fromJson; the sentence that comes back shows which stage of
 * the reader refused it. The rows are grouped by that sentence, and one row carries two faults to
 * pin which check comes first. Other slots cover the derived values, the way out to JSON and back,
 * and which results count as comparable. No state passes between slots, since the documents are
 * built anew from the helpers.
 */
#include "../arcade_battery_rounds.h"
#include "../arcade_json_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QTest>

using battery_rounds::moment;

namespace {
// attention_profile: space_radar 10:00:00–10:01:00, colour_clash 10:01:00–10:02:30, completed 10:02:30.
ArcadeAssessmentResult attentionResult()
{
    return battery_rounds::battery(QStringLiteral("attention_profile"), QStringLiteral("run-1"),
                                   moment("2024-05-01T10:00:00Z"), {60000, 90000});
}


// The attention result as stored, its modules arranged by `order` ("ab" as written, "ba" swapped,
// "a" one, "abb" one more, "L" a list in place of the first), `top` over the result's keys and
// `round` over the keys of module `index`.
QVariantMap attentionDocument(const QByteArray &top = "{}", int index = 0, const QByteArray &round = "{}",
                              const QString &order = QStringLiteral("ab"))
{
    QVariantMap document = arcade_json::storedForm(attentionResult().toJson());
    QVariantList written = document.value(QStringLiteral("modules")).toList();
    // The patch goes in before the rounds are rearranged, so `index` means the position as
    // written, whatever `order` says; with "abb" a patch on index 1 would appear twice.
    written[index] = arcade_json::merged(written.at(index).toMap(), round);
    QVariantList modules;
    // 'L' gives an empty list, 'a' the first round, and any other letter the second.
    for (const QChar slot : order)
        modules.append(slot == u'L' ? QVariant(QVariantList{}) : written.at(slot == u'a' ? 0 : 1));
    document.insert(QStringLiteral("modules"), modules);
    // `top` is merged last so that it can replace even the modules just inserted; the row "modules
    // a map" depends on this.
    return arcade_json::merged(document, top);
}

// The id has to change in the result and in its rounds together. A round naming another player is
// refused as a protocol mismatch, which would hide the length limit under test.
QVariantMap withPlayer(const QString &playerId)
{
    QVariantMap document = attentionDocument();
    document.insert(QStringLiteral("playerId"), playerId);
    QVariantList modules = document.value(QStringLiteral("modules")).toList();
    for (QVariant &module : modules) {
        // toMap() hands back a copy, so the changed round must be assigned to `module` again; the
        // loop variable is a reference, and that puts it into the list.
        QVariantMap round = module.toMap();
        round.insert(QStringLiteral("playerId"), playerId);
        module = round;
    }
    document.insert(QStringLiteral("modules"), modules);
    return document;
}

// Returns the text of the format error that reading raises, or an empty string if the document is
// accepted.
QString batteryError(const QVariantMap &document)
{
    return arcade_json::formatErrorOf([&] { ArcadeAssessmentResult::fromJson(document); });
}
} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data fills the table
// for the slot of the same name without it. Renaming one of such a pair means renaming the other.
class ArcadeBatteryResultTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void repositoryHoldsTheTenChecks()
    {
        QStringList ids;
        QStringList batteries;
        for (const ArcadeAssessmentDefinition &definition : ArcadeAssessmentRepository::all()) {
            ids.append(definition.id);
            if (definition.isBattery())
                batteries.append(definition.id);
            // Holds for planned checks too: the languages are filled in even where the check
            // cannot be taken yet.
            QCOMPARE(definition.languages, QStringList({"en", "af"}));
            QCOMPARE(definition.available, !definition.planned);
        }
        // The comparison is of lists, so the order of the catalogue is pinned along with its
        // content; a new check must be added here at its own place.
        QCOMPARE(ids, QStringList({"quick_reading_check", "full_reading_profile", "memory_check", "attention_profile",
                                   "processing_profile", "maths_profile", "language_profile", "visual_profile",
                                   "auditory_profile", "school_readiness_profile"}));
        QCOMPARE(batteries, QStringList({"memory_check", "attention_profile", "maths_profile"}));
        QCOMPARE(ArcadeAssessmentDefinition::minDifficulty, 1);
        QCOMPARE(ArcadeAssessmentDefinition::maxDifficulty, 5);
        QCOMPARE(ArcadeAssessmentDefinition::attemptsPerModule, 8);

        const ArcadeAssessmentDefinition reading = *ArcadeAssessmentRepository::byId(QStringLiteral("quick_reading_check"));
        QCOMPARE(reading.protocolVersion, QStringLiteral("arcade-reading-v1"));
        // Being available does not make a check a battery. This one can be taken, yet the battery
        // reader refuses it in the row "reading check".
        QVERIFY(reading.available && !reading.isBattery());
        QCOMPARE(reading.description, QStringLiteral("Read a short story, explore its meaning and recognise words."));
        const ArcadeAssessmentDefinition maths = *ArcadeAssessmentRepository::byId(QStringLiteral("maths_profile"));
        QCOMPARE(maths.modules, QStringList({"meteor_maths", "mission_supplies"}));
        QCOMPARE(maths.family, ArcadeAssessmentFamily::maths);
        QCOMPARE(maths.protocolVersion, QStringLiteral("arcade-assessment-v1"));
        const ArcadeAssessmentDefinition ready =
            *ArcadeAssessmentRepository::byId(QStringLiteral("school_readiness_profile"));
        QVERIFY(ready.planned && !ready.available);
        QCOMPARE(arcadeAssessmentFamilyLabel(ready.family), QStringLiteral("School Readiness"));
        QCOMPARE(arcadeAssessmentFamilyLabel(ArcadeAssessmentFamily::attention),
                 QStringLiteral("Attention & Executive Skills"));
        // Ids match by exact case: "Memory_check" finds nothing although "memory_check" exists.
        QVERIFY(!ArcadeAssessmentRepository::byId(QStringLiteral("Memory_check")));
        QVERIFY(!ArcadeAssessmentRepository::byId(QStringLiteral("word_rocket")));
    }

    void reading_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("error");
        const QString identity = QStringLiteral("Invalid Arcade assessment identity.");
        const QString unsupported = QStringLiteral("Unsupported or incomplete Arcade assessment.");
        const QString completion = QStringLiteral("Invalid Arcade assessment completion.");
        const QString module = QStringLiteral("Invalid Arcade assessment module.");
        const QString protocol = QStringLiteral("Arcade assessment modules do not match their protocol.");
        const QString timing = QStringLiteral("Arcade assessment timing exceeds its protocol.");
        const QString ok;

        // The unpatched document must pass, or the refusals below would say nothing about their
        // patches.
        QTest::newRow("as written") << attentionDocument() << ok;
        QTest::newRow("player id of 200") << withPlayer(QString(200, u'p')) << ok;
        QTest::newRow("player id of 201") << withPlayer(QString(201, u'p')) << identity;
        QTest::newRow("empty result id") << attentionDocument(R"({"resultId":""})") << identity;
        QTest::newRow("protocol a number") << attentionDocument(R"({"protocolVersion":1})") << identity;
        // Both the version and the player are wrong here. The identity sentence wins, so identity
        // has to be checked before the version.
        QTest::newRow("identity before version") << attentionDocument(R"({"version":2,"playerId":null})") << identity;

        QTest::newRow("version 2") << attentionDocument(R"({"version":2})") << unsupported;
        // Three ways for an assessment id to be unusable, all with one sentence: planned only,
        // available but not a battery, and not in the catalogue.
        QTest::newRow("planned check") << attentionDocument(R"({"assessmentId":"processing_profile"})") << unsupported;
        QTest::newRow("reading check") << attentionDocument(R"({"assessmentId":"quick_reading_check"})") << unsupported;
        QTest::newRow("unknown check") << attentionDocument(R"({"assessmentId":"chess"})") << unsupported;
        // A protocol of the wrong kind is an identity fault, as in the row with the number above,
        // while a well-formed text that is not this check's protocol lands here.
        QTest::newRow("wrong protocol") << attentionDocument(R"({"protocolVersion":"arcade-assessment-v2"})")
                                        << unsupported;
        QTest::newRow("one round too few") << attentionDocument("{}", 0, "{}", "a") << unsupported;
        QTest::newRow("one round too many") << attentionDocument("{}", 0, "{}", "abb") << unsupported;
        QTest::newRow("modules a map") << attentionDocument(R"({"modules":{}})") << unsupported;
        // A number is refused earlier than an unreadable text: the kind of completedAt is checked
        // together with the version and modules, its content afterwards.
        QTest::newRow("completedAt a number") << attentionDocument(R"({"completedAt":1714557750000})") << unsupported;

        QTest::newRow("completedAt no date") << attentionDocument(R"({"completedAt":"soon"})") << completion;

        QTest::newRow("module a list") << attentionDocument("{}", 0, "{}", "Lb") << module;
        // The sentence belongs to the reader of single rounds and comes through unchanged, not
        // replaced by the battery's module sentence.
        QTest::newRow("round reader's own error") << attentionDocument("{}", 1, R"({"attempts":7})")
                                                  << "Invalid Arcade session counts.";
        QTest::newRow("accuracy 0.625") << attentionDocument("{}", 0, R"({"accuracy":0.625})") << ok;
        QTest::newRow("accuracy 0.63") << attentionDocument("{}", 0, R"({"accuracy":0.63})") << protocol;
        // A single round may leave its accuracy unknown; a round in a battery may not.
        QTest::newRow("accuracy absent") << attentionDocument("{}", 0, R"({"accuracy":null})") << protocol;
        // Skill values are compared with a tolerance. 0.6250005 is off by 0.0000005 and passes,
        // while 0.6251 in the next row is off by 0.0001 and fails.
        QTest::newRow("skill 0.6250005")
            << attentionDocument("{}", 0, R"({"skillResults":{"selective_attention":0.6250005,"inhibition":0.625,
                                             "sustained_attention":0.625}})")
            << ok;
        QTest::newRow("skill 0.6251")
            << attentionDocument("{}", 0, R"({"skillResults":{"selective_attention":0.6251,"inhibition":0.625,
                                             "sustained_attention":0.625}})")
            << protocol;
        // A patch replaces skillResults as a whole instead of merging into it, which is why the
        // other rows spell out all three skills and why leaving one out here removes it.
        QTest::newRow("a catalogue skill missing")
            << attentionDocument("{}", 0, R"({"skillResults":{"selective_attention":0.625,"inhibition":0.625}})")
            << protocol;
        // There are still three skills, so a check of the count alone would let this through; the
        // names have to match as well.
        QTest::newRow("a skill of another game")
            << attentionDocument("{}", 0, R"({"skillResults":{"selective_attention":0.625,"inhibition":0.625,
                                             "logic":0.625}})")
            << protocol;
        QTest::newRow("durationMs 0") << attentionDocument("{}", 0, R"({"durationMs":0})") << protocol;
        // The start is moved back an hour so that the round spans 61 minutes, or 3,660,000 ms. The
        // duration fits inside that, which leaves the upper limit of 3,600,000 ms as the reason
        // for refusal.
        QTest::newRow("durationMs 3,600,001")
            << attentionDocument("{}", 0, R"({"startedAt":"2024-05-01T09:00:00Z","durationMs":3600001})") << protocol;
        // From 09:00:01 to 10:00:00 is 3,599,000 ms. The duration sits exactly on the upper limit
        // and exactly 1,000 ms over the span, and both limits are inclusive.
        QTest::newRow("durationMs 3,600,000 over 3,599,000 ms")
            << attentionDocument("{}", 0,
                                 R"({"startedAt":"2024-05-01T09:00:01Z","completedAt":"2024-05-01T10:00:00Z",
                                     "durationMs":3600000})")
            << ok;
        // The same allowance on a short round: 10,000 + 1,000 = 11,000 ms passes, and one
        // millisecond more in the next row does not.
        QTest::newRow("11,000 ms over 10,000 ms")
            << attentionDocument("{}", 0, R"({"completedAt":"2024-05-01T10:00:10Z","durationMs":11000})") << ok;
        QTest::newRow("11,001 ms over 10,000 ms")
            << attentionDocument("{}", 0, R"({"completedAt":"2024-05-01T10:00:10Z","durationMs":11001})")
            << protocol;
        QTest::newRow("rounds swapped") << attentionDocument("{}", 0, "{}", "ba") << protocol;
        // The first round ends at 10:01:00.000, so this start overlaps it by 1 ms. Starting at the
        // very moment the previous round ends is allowed, as in the unpatched document.
        QTest::newRow("second round starts 1 ms early")
            << attentionDocument("{}", 1, R"({"startedAt":"2024-05-01T10:00:59.999Z"})") << protocol;
        QTest::newRow("second round in af") << attentionDocument("{}", 1, R"({"language":"af"})") << protocol;
        // Difficulty, level and finalDifficulty move together to keep the round consistent in
        // itself; what is left to refuse is that it differs from the first round.
        QTest::newRow("second round at another difficulty")
            << attentionDocument("{}", 1, R"({"difficulty":3,"level":3,"extraMetrics":{"assessmentModule":1,
                                             "adaptiveDifficulty":0,"finalDifficulty":3}})")
            << protocol;
        QTest::newRow("first round at difficulty 6")
            << attentionDocument("{}", 0, R"({"difficulty":6,"level":6,"extraMetrics":{"assessmentModule":1,
                                             "adaptiveDifficulty":0,"finalDifficulty":6}})")
            << protocol;
        // Rounds of a battery carry no awards, neither practice XP nor revez units.
        QTest::newRow("practiceXp 1") << attentionDocument("{}", 1, R"({"practiceXp":1})") << protocol;
        QTest::newRow("revez awarded") << attentionDocument("{}", 0, R"({"revezEarnedUnits":500})") << protocol;
        QTest::newRow("adaptive") << attentionDocument("{}", 0, R"({"extraMetrics":{"assessmentModule":1,
                                                           "adaptiveDifficulty":1,"finalDifficulty":2}})")
                                  << protocol;
        // extraMetrics is replaced whole, so assessmentModule is gone while the other two metrics
        // stay as they should be.
        QTest::newRow("no module mark") << attentionDocument("{}", 0, R"({"extraMetrics":{"adaptiveDifficulty":0,
                                                                 "finalDifficulty":2}})")
                                        << protocol;
        QTest::newRow("level apart from difficulty") << attentionDocument("{}", 0, R"({"level":3})") << protocol;
        // The session id is tied to the result: this result is "run-1", and a round of "run-2"
        // does not belong to it.
        QTest::newRow("another session id") << attentionDocument("{}", 0, R"({"sessionId":"run-2:space_radar"})")
                                            << protocol;
        QTest::newRow("another player") << attentionDocument("{}", 1, R"({"playerId":"learner-2"})") << protocol;
        QTest::newRow("another content version") << attentionDocument("{}", 0, R"({"contentVersion":"arcade-cognitive-v2"})")
                                                 << protocol;
        QTest::newRow("another measurement") << attentionDocument("{}", 0, R"({"measurementVersion":"arcade-cognitive-v2"})")
                                             << protocol;
        // The last round ends at 10:02:30.000, and the battery cannot be completed even 1 ms
        // before that.
        QTest::newRow("completed before its last round")
            << attentionDocument(R"({"completedAt":"2024-05-01T10:02:29.999Z"})") << protocol;

        // Counted from the start of the first round at 10:00:00, not from the end of the last one.
        // Four hours exactly is still accepted, and a single microsecond more is not, so the times
        // must not be cut to milliseconds before they are compared.
        QTest::newRow("exactly 4 hours") << attentionDocument(R"({"completedAt":"2024-05-01T14:00:00Z"})") << ok;
        QTest::newRow("4 hours and 1 µs") << attentionDocument(R"({"completedAt":"2024-05-01T14:00:00.000001Z"})")
                                         << timing;
    }
    void reading()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QString, error);
        QCOMPARE(batteryError(document), error);
    }

    void derivedValuesAndRoundTrip()
    {
        const ArcadeAssessmentResult result = attentionResult();
        // 60,000 + 90,000 ms; as the rounds follow without a gap, this is also the time from start
        // to completion.
        QCOMPARE(result.durationMs(), 150000);
        QCOMPARE(result.startedAt(), moment("2024-05-01T10:00:00Z"));
        QCOMPARE(result.language(), QStringLiteral("en"));
        const OrderedJsonObject json = result.toJson();
        QCOMPARE(arcade_json::keysOf(json), QStringList({"version", "resultId", "playerId", "assessmentId", "protocolVersion",
                                    "completedAt", "modules"}));
        QCOMPARE(json.value(QStringLiteral("completedAt")).toString(), QStringLiteral("2024-05-01T10:02:30.000Z"));
        const ArcadeAssessmentResult read =
            ArcadeAssessmentResult::fromJson(arcade_json::storedForm(json));
        QCOMPARE(read, result);
        QCOMPARE(read.modules().size(), 2);

        // The same result completed 123,456 µs later. Whole milliseconds are written with three
        // digits, as above, and anything finer with six, so that nothing is lost on the way back.
        const ArcadeAssessmentResult precise(result.resultId(), result.playerId(), result.assessmentId(),
                                             result.protocolVersion(), moment("2024-05-01T10:02:30.123456Z"),
                                             result.modules());
        QCOMPARE(precise.toJson().value(QStringLiteral("completedAt")).toString(),
                 QStringLiteral("2024-05-01T10:02:30.123456Z"));
        // Read straight from the variant map this time, without the stored form in between.
        QCOMPARE(ArcadeAssessmentResult::fromJson(precise.toJson().toVariantMap()), precise);
    }

    void comparability()
    {
        using battery_rounds::battery;
        const ArcadeTime start = moment("2024-05-01T10:00:00Z");
        const QString maths = QStringLiteral("maths_profile");
        const ArcadeAssessmentResult three = battery(maths, QStringLiteral("a"), start, {60000, 60000}, 5, 3);
        // Differs from the first in result id, in how the time is split between the rounds and in
        // the fifth argument, none of which stands in the way of a comparison.
        const ArcadeAssessmentResult threeAgain = battery(maths, QStringLiteral("b"), start, {70000, 50000}, 2, 3);
        // From here on one thing changes at a time: the difficulty, then the language, then the
        // assessment itself.
        const ArcadeAssessmentResult four = battery(maths, QStringLiteral("c"), start, {60000, 60000}, 5, 4);
        const ArcadeAssessmentResult afrikaans =
            battery(maths, QStringLiteral("d"), start, {60000, 60000}, 5, 3, QStringLiteral("af"));
        QVERIFY(three.isComparableTo(threeAgain));
        QVERIFY(!three.isComparableTo(four));
        QVERIFY(!three.isComparableTo(afrikaans));
        QVERIFY(!three.isComparableTo(battery(QStringLiteral("attention_profile"), QStringLiteral("e"), start,
                                              {60000, 60000}, 5, 3)));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included here, after the
// class; without it the meta-object code would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(ArcadeBatteryResultTest)
#include "arcade_battery_result_test.moc"
