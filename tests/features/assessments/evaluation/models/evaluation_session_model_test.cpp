/*
 * Pins down how an evaluation session is created, copied, written to JSON and read back, along
 * with its section keys, language names, feedback notes and lookup arguments. The clock is frozen
 * for each test, so timestamps can be compared for equality. The reading tests are driven by
 * tables: a row's JSON text becomes one member of an almost empty object, the object is read as a
 * session, and sessionField turns one field of the result into a QVariant to compare. fullSession
 * supplies a populated session for the copy and round-trip tests, and a valid base for the failure
 * table, where one bad member must make the whole read throw.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {
// The milliseconds are deliberate: the round-trip test compares this exact text with the written
// lastUpdated, so a writer that dropped them would fail.
const QString kNow = QStringLiteral("2025-03-07T14:05:09.123");

// One field of a read session, for the table below; an invalid QVariant means absent.
QVariant sessionField(const EvaluationSession &s, const QString &field)
{
    // Tests whether the optional holds something, not what it holds, so a stored false or 0 gives
    // a valid QVariant and stays distinct from an absent value.
    const auto opt = [](const auto &value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    if (field == QLatin1String("crossDominance"))
        return opt(s.crossDominance);
    if (field == QLatin1String("wilkinsTest"))
        return opt(s.wilkinsTest);
    if (field == QLatin1String("dominantEye"))
        return opt(s.dominantEye);
    // Enums are returned by name, so the table can state plain text such as "af" or "basicSkills"
    // as the expected value.
    if (field == QLatin1String("language"))
        return AppLanguageX::name(s.language);
    if (field == QLatin1String("grade"))
        return s.grade;
    if (field == QLatin1String("path"))
        return evaluationPathName(s.path);
    if (field == QLatin1String("syncStatus"))
        return s.syncStatus;
    if (field == QLatin1String("oneMinuteReadingScore"))
        return opt(s.oneMinuteReadingScore);
    if (field == QLatin1String("zentaroStudentSlug"))
        return opt(s.zentaroStudentSlug);
    // A report is reduced to its speed. A report without a speed gives -1, which keeps it apart
    // from no report at all, which gives an invalid QVariant.
    if (field == QLatin1String("report"))
        return s.report ? QVariant(s.report->speedWpm.value_or(-1)) : QVariant();
    if (field == QLatin1String("reportGenerated"))
        return s.reportGenerated;
    if (field == QLatin1String("infoExtras")) {
        QStringList pairs;
        // The map iterates in key order, so the joined text does not depend on the order of the
        // JSON members, for example "a=1,b=,c=x".
        for (auto it = s.infoExtras.cbegin(); it != s.infoExtras.cend(); ++it)
            pairs.append(it.key() + QLatin1Char('=') + it.value());
        return pairs.join(QLatin1Char(','));
    }
    if (field == QLatin1String("spacialRelationsInputs") || field == QLatin1String("formPerceptionInputs")) {
        // Both branches name a list of the same type, so the reference binds to the session's own
        // list and one loop formats either field.
        const QList<int> &list = field == QLatin1String("spacialRelationsInputs") ? s.spacialRelationsInputs : s.formPerceptionInputs;
        QStringList numbers;
        for (int value : list)
            numbers.append(QString::number(value));
        return numbers.join(QLatin1Char(','));
    }
    if (field == QLatin1String("sections")) {
        QStringList keys;
        // Sections come out in the map's key order, and a completed one carries an asterisk, as in
        // "spelling*". Presence, order and completion can thus be checked in a single string.
        for (auto it = s.sections.cbegin(); it != s.sections.cend(); ++it)
            keys.append(evaluationSectionTypeName(it.key()) + (it.value().completed ? QStringLiteral("*") : QString()));
        return keys.join(QLatin1Char(','));
    }
    // Aborts the run, so a misspelt field name in a table row cannot pass as an absent value. It
    // does not return, which is why no return statement follows.
    qFatal("unknown field %s", qPrintable(field));
}

// Wraps the text in brackets and takes the first element, so a bare scalar such as 4.9 can be
// parsed as part of an array document. The text must be valid JSON: otherwise the result is
// Undefined, and inserting that into an object removes the key instead of setting it.
QJsonValue jsonOf(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// The sections of a new session, in the order sessionField lists them. Comprehension is not among
// them; when a session has it, it sorts after these eight.
const QString kEightSections = QStringLiteral(
    "oneMinuteReading,formPerception,sequence,dominanceEyeMovement,spelling,spacialRelations,auditory,reading");

// Every field set, so a round trip shows each one.
EvaluationSession fullSession()
{
    EvaluationSession s = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("ana"), 4,
                                                     QStringLiteral("Ana"), AppLanguage::en);
    // Works on a copy of the map, because copyWith further down replaces the sections as a whole
    // and does not merge single entries.
    QMap<EvaluationSectionType, EvaluationSectionData> sections = s.sections;
    // The total is passed by hand, 112.5 + 80 = 192.5, since copyWith on a section does not add up
    // its inputs.
    sections[EvaluationSectionType::reading] =
        sections[EvaluationSectionType::reading].copyWith(true, QList<double>{112.5, 80}, 192.5);
    // A new session lacks comprehension, so it is added here to let the round trip cover a ninth
    // section.
    sections.insert(EvaluationSectionType::comprehension, EvaluationSectionData::empty(EvaluationSectionType::comprehension));
    // Only three measures are set. The rest stay absent on purpose, because the round-trip test
    // also checks that a report leaves an absent measure such as fixation out of its JSON.
    EvaluationReport report;
    report.speedWpm = 112.5;
    report.readingAge = 9.25;
    report.formPerceptionBand = QStringLiteral("2+");
    // Designated initialisers must follow the declaration order of the fields, so a new field has
    // to be inserted at its matching place. Some values are false or 0, such as wilkinsTest and
    // auditoryTotal, to show that these survive as real values and are not taken for absent ones.
    return s.copyWith({
        .zentaroStudentSlug = QStringLiteral("ana-z"),
        .remoteEvaluationSlug = QStringLiteral("ev-9"),
        .path = EvaluationPath::basicSkills,
        .oneMinuteReadingScore = 37,
        .gradedReadingSpeed = 112.5,
        .comprehensionScore = 80.0,
        .readingLevelUsed = 6,
        .formPerceptionInputs = QList<int>{1, 0, 2},
        .formPerceptionTotal = 3,
        .formPerceptionBand = 2,
        .sequenceInputs = QList<int>{4},
        .sequenceTotal = 4,
        .sequenceBand = 1,
        .auditoryInputs = QList<int>{0, 0},
        .auditoryTotal = 0,
        .auditoryBand = 3,
        .dominantEye = QStringLiteral("R"),
        .dominantEar = QStringLiteral("L"),
        .dominantHand = QStringLiteral("R"),
        .crossDominance = true,
        .eyeMovementNote = QStringLiteral("jumps"),
        .spellingGrade = QStringLiteral("3"),
        .spellingTerm = QStringLiteral("2"),
        .wilkinsTest = false,
        .spacialRelationsInputs = QList<int>{1, 1},
        .spacialRelationsTotal = 2,
        .spacialRelationsBand = 4,
        .syncStatus = QStringLiteral("synced"),
        .infoCurrentReadingSpeed = 100,
        .infoProgressReadingSpeed = 12,
        .infoCurrentComprehension = 70.5,
        .infoTestLevel = 5,
        .infoCurrentLevel = 6,
        .infoNoClasses = 20,
        .infoFeedback = QStringLiteral("Good"),
        .infoExtras = QMap<QString, QString>{{QStringLiteral("start"), QStringLiteral("09:00")}},
        .sections = sections,
        .report = report,
        .reportGenerated = true,
    });
}
} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is no test itself: it fills the
// table for the slot of the same name, which then runs once per row.
class EvaluationSessionModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each table row, and sets an absolute time. A test that
    // moves the clock therefore cannot affect the next one.
    void init() { Clock::setNow(QDateTime::fromString(kNow, Qt::ISODateWithMs)); }
    void cleanup() { Clock::reset(); }

    void initialSessionHasTheDefaults()
    {
        // Name and language are left out to expose their defaults. A new session starts in
        // Afrikaans, whereas reading JSON without a usable language gives English, as the table
        // further down shows.
        const EvaluationSession s = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("ana"), 3);
        QCOMPARE(s.lastUpdated, Clock::now());
        QCOMPARE(s.language, AppLanguage::af);
        QCOMPARE(s.studentName, QString());
        QCOMPARE(s.path, EvaluationPath::scientific);
        QCOMPARE(s.syncStatus, QStringLiteral("pending"));
        QCOMPARE(sessionField(s, QStringLiteral("sections")).toString(), kEightSections);
        // QMap::value returns a default-constructed section for a missing key, so the list of keys
        // is checked first and the contents only here.
        for (EvaluationSectionType type : evaluationSectionOrder)
            QCOMPARE(s.sections.value(type), EvaluationSectionData::empty(type));
        // There is one definition more than a new session has sections: comprehension is defined,
        // and flagged externalScreen, but not created at the start.
        QCOMPARE(EvaluationSectionDefinition::all().size(), 9);
        const EvaluationSectionDefinition &oneMinute = EvaluationSectionDefinition::of(EvaluationSectionType::oneMinuteReading);
        QCOMPARE(oneMinute.maxValue, std::optional<double>(200));
        QCOMPARE(oneMinute.expectedMin, std::optional<double>(38));
        QVERIFY(oneMinute.wholeNumbers && oneMinute.timed);
        QCOMPARE(EvaluationSectionDefinition::of(EvaluationSectionType::sequence).inputCount, 24);
        QVERIFY(EvaluationSectionDefinition::of(EvaluationSectionType::comprehension).externalScreen);
        QCOMPARE(EvaluationSectionDefinition::of(EvaluationSectionType::auditory).labelAf, QStringLiteral("Ouditief"));
    }

    void copyWithKeepsClearsAndSets()
    {
        const EvaluationSession base = fullSession();
        // An empty change set must keep each field, including those that hold false or 0.
        const EvaluationSession kept = base.copyWith({});
        QCOMPARE(kept, base);

        // For an optional field, giving std::nullopt clears it, while leaving it out keeps it: the
        // remote slug goes and the student slug stays. The student name is not optional in the
        // session, so std::nullopt has nothing to clear and "Ana" remains.
        const EvaluationSession cleared = base.copyWith({.remoteEvaluationSlug = std::nullopt, .studentName = std::nullopt});
        QCOMPARE(cleared.remoteEvaluationSlug, std::nullopt);
        QCOMPARE(cleared.zentaroStudentSlug, base.zentaroStudentSlug);
        QCOMPARE(cleared.studentName, QStringLiteral("Ana"));

        // Mixes setting and clearing in one call, to show that the fields are handled
        // independently of each other.
        const EvaluationSession set = base.copyWith(
            {.remoteEvaluationSlug = QStringLiteral("ev-10"), .oneMinuteReadingScore = std::nullopt, .report = std::nullopt});
        QCOMPARE(set.remoteEvaluationSlug, std::optional<QString>(QStringLiteral("ev-10")));
        QCOMPARE(set.oneMinuteReadingScore, std::nullopt);
        QCOMPARE(set.report, std::nullopt);
        // Only what was given changes; the time is the caller's to pass.
        QCOMPARE(set.lastUpdated, base.lastUpdated);
        QCOMPARE(set.id, base.id);
        QCOMPARE(set.grade, base.grade);
        QCOMPARE(set.sections, base.sections);

        const EvaluationSectionData reading = EvaluationSectionData::empty(EvaluationSectionType::reading);
        // No total is given, so it stays 0.0 although the input is 90. Callers have to pass the
        // total themselves.
        const EvaluationSectionData done = reading.copyWith(true, QList<double>{90});
        QCOMPARE(done.inputs, QList<double>{90});
        QCOMPARE(done.total, 0.0);
        // Setting completed back to false reopens the section without losing the inputs already
        // entered.
        QCOMPARE(done.copyWith(false).inputs, QList<double>{90});
        QVERIFY(!done.copyWith(false).completed);
    }

    void jsonRoundTripKeepsEverything()
    {
        const EvaluationSession full = fullSession();
        const QJsonObject json = full.toJson();
        QCOMPARE(EvaluationSession::fromJson(json), full);
        // Through text as well, as the store keeps it.
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        QCOMPARE(EvaluationSession::fromJson(QJsonDocument::fromJson(text).object()), full);
        QCOMPARE(json.value(QStringLiteral("lastUpdated")).toString(), kNow);
        // fullSession never sets a calculation version, so the 1 is the default of a report built
        // in code. A report read from an object without a version gets 0 instead, which keeps the
        // two apart.
        QCOMPARE(json.value(QStringLiteral("report")).toObject().value(QStringLiteral("calculationVersion")).toInt(), 1);

        // Absent values are written as null, never left out.
        const EvaluationSession initial = EvaluationSession::initial(QStringLiteral("e-2"), QStringLiteral("ben"), 2);
        const QJsonObject bare = initial.toJson();
        // The key is passed as the failure message, since the line number alone would not tell
        // which turn of the loop failed.
        for (const char *key : {"zentaroStudentSlug", "remoteEvaluationSlug", "oneMinuteReadingScore", "gradedReadingSpeed",
                                "formPerceptionBand", "dominantEye", "crossDominance", "wilkinsTest", "infoNoClasses", "report"}) {
            QVERIFY2(bare.contains(QLatin1String(key)) && bare.value(QLatin1String(key)).isNull(), key);
        }
        // The nulls must come back as absent values and not as 0, false or empty text, or the two
        // sessions would differ.
        QCOMPARE(EvaluationSession::fromJson(bare), initial);

        // A report leaves absent measures out.
        const QJsonObject report = full.report->toJson();
        QVERIFY(report.contains(QStringLiteral("speedWpm")) && !report.contains(QStringLiteral("fixation")));
        QCOMPARE(EvaluationReport::fromJson(report), *full.report);
        QCOMPARE(EvaluationReport::fromJson({}).calculationVersion, 0);
        const ReadingEvaluationResult defaults = ReadingEvaluationResult::fromJson({});
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        QCOMPARE(defaults, (ReadingEvaluationResult{0, 0, 1}));
        const ReadingEvaluationResult measured{104.5, 75, 7};
        QCOMPARE(ReadingEvaluationResult::fromJson(measured.toJson()), measured);
    }

    // The value column holds raw JSON text, so a string needs its own escaped quotes. An empty key
    // means that nothing is inserted, which is how the "missing" rows test an absent member.
    void fromJsonReadsValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        const QVariant none;
        // Flags may arrive as text or numbers. Case and surrounding blanks do not matter, so "Yes
        // " is true and "N" is false, and 1 is true. An unclear value such as "maybe" or 2 becomes
        // absent and does not count as false.
        QTest::newRow("cross dominance Yes") << "crossDominance" << "\"Yes \"" << "crossDominance" << QVariant(true);
        QTest::newRow("cross dominance N") << "crossDominance" << "\"N\"" << "crossDominance" << QVariant(false);
        QTest::newRow("cross dominance maybe") << "crossDominance" << "\"maybe\"" << "crossDominance" << none;
        QTest::newRow("cross dominance 1") << "crossDominance" << "1" << "crossDominance" << QVariant(true);
        QTest::newRow("cross dominance 2") << "crossDominance" << "2" << "crossDominance" << none;
        QTest::newRow("wilkins false") << "wilkinsTest" << "false" << "wilkinsTest" << QVariant(false);
        QTest::newRow("wilkins missing") << "" << "" << "wilkinsTest" << none;
        // The eye is trimmed and put in upper case, so " r " gives "R", but a whole word such as
        // "right" is dropped and not shortened.
        QTest::newRow("eye r") << "dominantEye" << "\" r \"" << "dominantEye" << QVariant(QStringLiteral("R"));
        QTest::newRow("eye right") << "dominantEye" << "\"right\"" << "dominantEye" << none;
        // Several spellings lead to af. Empty text, null and an unsupported code such as "nl" fall
        // back to en without an error.
        QTest::newRow("language Afrikaans") << "language" << "\"Afrikaans\"" << "language" << QVariant("af");
        QTest::newRow("language afr") << "language" << "\"afr\"" << "language" << QVariant("af");
        QTest::newRow("language AF") << "language" << "\"AF\"" << "language" << QVariant("af");
        QTest::newRow("language english") << "language" << "\"english\"" << "language" << QVariant("en");
        QTest::newRow("language empty") << "language" << "\"\"" << "language" << QVariant("en");
        QTest::newRow("language null") << "language" << "null" << "language" << QVariant("en");
        QTest::newRow("language nl") << "language" << "\"nl\"" << "language" << QVariant("en");
        QTest::newRow("grade missing") << "" << "" << "grade" << QVariant(1);
        // Fractions are cut off, not rounded: 4.9 gives grade 4 and 57.8 gives a score of 57.
        QTest::newRow("grade truncated") << "grade" << "4.9" << "grade" << QVariant(4);
        QTest::newRow("score truncated") << "oneMinuteReadingScore" << "57.8" << "oneMinuteReadingScore" << QVariant(57);
        // The path must match exactly. Unlike the language it is sensitive to case, so
        // "BasicSkills" falls back to scientific.
        QTest::newRow("path exact") << "path" << "\"basicSkills\"" << "path" << QVariant("basicSkills");
        QTest::newRow("path other case") << "path" << "\"BasicSkills\"" << "path" << QVariant("scientific");
        QTest::newRow("status missing") << "" << "" << "syncStatus" << QVariant("pending");
        QTest::newRow("slug number") << "zentaroStudentSlug" << "12" << "zentaroStudentSlug" << QVariant("12");
        // This list accepts mixed elements: "1" gives 1, 1.9 gives 1, and both "x" and null give
        // 0. Unusable elements keep their place, so later answers do not shift.
        QTest::newRow("spacial lenient") << "spacialRelationsInputs" << "[\"1\", 0, \"x\", 1.9, null]"
                                         << "spacialRelationsInputs" << QVariant("1,0,0,1,0");
        // Null becomes 0 and 3.7 becomes 3 here too, but this list is stricter about text, which
        // makes the whole read fail; see the failure table.
        QTest::newRow("form perception null is 0") << "formPerceptionInputs" << "[2, null, 3.7]" << "formPerceptionInputs"
                                                   << QVariant("2,0,3");
        QTest::newRow("no sections") << "" << "" << "sections" << QVariant(kEightSections);
        QTest::newRow("comprehension member")
            << "sections" << "{\"comprehension\": {\"type\": \"comprehension\", \"completed\": true}}" << "sections"
            << QVariant(kEightSections + QStringLiteral(",comprehension*"));
        // Section keys are matched exactly, and an unknown one counts as form perception, so
        // "Reading" completes that section and leaves reading untouched. The number given for
        // spelling is no object and is ignored, so spelling keeps its empty default.
        QTest::newRow("Reading lands on form perception")
            << "sections" << "{\"Reading\": {\"completed\": true}, \"spelling\": 3}" << "sections"
            << QVariant(QStringLiteral("oneMinuteReading,formPerception*,sequence,dominanceEyeMovement,spelling,"
                                       "spacialRelations,auditory,reading"));
        QTest::newRow("report from object") << "report" << "{\"speedWpm\": 88}" << "report" << QVariant(88.0);
        // A report that is not an object is treated as absent, while an object with a measure of
        // the wrong type fails the read.
        QTest::newRow("report from text") << "report" << "\"{}\"" << "report" << none;
        QTest::newRow("generated only true") << "reportGenerated" << "\"true\"" << "reportGenerated" << QVariant(false);
        // Extras are stored as text, so 1 becomes "1". Null becomes empty text, and its key is
        // kept.
        QTest::newRow("extras as text") << "infoExtras" << "{\"a\": 1, \"b\": null, \"c\": \"x\"}" << "infoExtras"
                                        << QVariant("a=1,b=,c=x");
    }

    void fromJsonReadsValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // Only the id is given, so each field that a row does not set has to come from its
        // default.
        QJsonObject json{{QStringLiteral("id"), QStringLiteral("e-1")}};
        if (!key.isEmpty())
            json.insert(key, jsonOf(value.toUtf8().constData()));
        const QVariant actual = sessionField(EvaluationSession::fromJson(json), field);
        // Validity is compared first because an invalid QVariant also converts to empty text and
        // could otherwise pass for a valid empty string.
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(actual.toString(), expected.toString());
    }

    // Lists the values that are rejected outright, in contrast to the table above, where odd
    // values fall back to a default.
    void fromJsonFailsAsAWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("grade as text") << "grade" << "\"3\"";
        QTest::newRow("score as text") << "oneMinuteReadingScore" << "\"40\"";
        QTest::newRow("speed as flag") << "gradedReadingSpeed" << "true";
        // Nearly the same list is accepted for spacialRelationsInputs; here the text elements are
        // an error.
        QTest::newRow("text in form perception") << "formPerceptionInputs" << "[\"1\", 0, \"x\", 1.9]";
        QTest::newRow("auditory not a list") << "auditoryInputs" << "\"1,2\"";
        // The lenient list forgives odd elements but still has to be a list.
        QTest::newRow("spacial not a list") << "spacialRelationsInputs" << "{}";
        QTest::newRow("sections not an object") << "sections" << "[]";
        QTest::newRow("extras not an object") << "infoExtras" << "\"a\"";
        // An error inside a nested section or report also fails the whole session; the section is
        // not skipped.
        QTest::newRow("section inputs of text") << "sections" << "{\"reading\": {\"inputs\": [\"fast\"]}}";
        QTest::newRow("section total of text") << "sections" << "{\"reading\": {\"total\": \"9\"}}";
        QTest::newRow("report measure of text") << "report" << "{\"fixation\": \"high\"}";
    }

    void fromJsonFailsAsAWhole()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Starts from a session known to read back correctly, so the one member replaced below is
        // the only possible cause of the exception.
        QJsonObject json = fullSession().toJson();
        json.insert(key, jsonOf(value.toUtf8().constData()));
        QVERIFY_THROWS_EXCEPTION(FormatException, EvaluationSession::fromJson(json));
    }

    void unreadableTimeIsNow()
    {
        QJsonObject json = fullSession().toJson();
        json.insert(QStringLiteral("lastUpdated"), QStringLiteral("yesterday"));
        // Moves the clock on after the JSON was made. Otherwise the time of writing and the time
        // of reading would be equal, and the test could not tell which of them was used.
        Clock::advance(5000);
        QCOMPARE(EvaluationSession::fromJson(json).lastUpdated, Clock::now());
        json.remove(QStringLiteral("lastUpdated"));
        QCOMPARE(EvaluationSession::fromJson(json).lastUpdated, Clock::now());
    }

    void sectionKeysAndLanguages()
    {
        QCOMPARE(evaluationSectionTypeFromKey(QStringLiteral("reading")), EvaluationSectionType::reading);
        // Keys are sensitive to case, and an unknown or empty key gives form perception instead of
        // an error.
        QCOMPARE(evaluationSectionTypeFromKey(QStringLiteral("Reading")), EvaluationSectionType::formPerception);
        QCOMPARE(evaluationSectionTypeFromKey(QString()), EvaluationSectionType::formPerception);
        QCOMPARE(AppLanguageX::fromRaw(QStringLiteral("  Suid-Afrikaans ")), AppLanguage::af);
        // A lone "a" is not enough to be taken for Afrikaans.
        QCOMPARE(AppLanguageX::fromRaw(QStringLiteral("a")), AppLanguage::en);
        QCOMPARE(evaluationDomainName(EvaluationDomain::spacialRelations), QStringLiteral("spacialRelations"));
        QCOMPARE(evaluationSaveStatusName(EvaluationSaveStatus::failed), QStringLiteral("failed"));
    }

    void basicSkillsNotesStandLastOnce()
    {
        // The notes are spelled out in full, so a change to their wording shows up here.
        const QString speed = QStringLiteral("Kestrova Basic Skills: graded reading speed was not tested. Zentaro "
                                             "compatibility default: 0 (not a measured score).");
        const QString comprehension = QStringLiteral("Kestrova Basic Skills: comprehension was not tested. Zentaro "
                                                     "compatibility default: 0 (not a measured score).");
        const EvaluationSession basic = EvaluationSession::initial(QStringLiteral("e"), QStringLiteral("s"), 2)
                                            .copyWith({.path = EvaluationPath::basicSkills});
        QCOMPARE(basicSkillsUnassessedFields(basic), (QStringList{QStringLiteral("speed_reading"), QStringLiteral("comprehension")}));
        const QString once = basicSkillsFeedback(basic, QStringLiteral("Good reader\n\n"));
        QCOMPARE(once, QStringLiteral("Good reader\n") + speed + QLatin1Char('\n') + comprehension);
        // Running the function on its own output must change nothing, so feedback can be processed
        // repeatedly without piling up notes.
        QCOMPARE(basicSkillsFeedback(basic, once), once);
        // A note in the middle moves to the end; blank lines go.
        QCOMPARE(basicSkillsFeedback(basic, comprehension + QStringLiteral("\n\nFirst\n  \nSecond")),
                 QStringLiteral("First\n  \nSecond\n") + speed + QLatin1Char('\n') + comprehension);

        // With a speed present, only comprehension counts as untested. The earlier speed note is
        // taken out of the text again, so a note cannot outlive its reason.
        const EvaluationSession measured = basic.copyWith({.gradedReadingSpeed = 90.0});
        QCOMPARE(basicSkillsUnassessedFields(measured), QStringList{QStringLiteral("comprehension")});
        QCOMPARE(basicSkillsFeedback(measured, once), QStringLiteral("Good reader\n") + comprehension);
        // The other path has no untested fields, so both notes are removed and only the user's own
        // text is left.
        const EvaluationSession scientific = basic.copyWith({.path = EvaluationPath::scientific});
        QVERIFY(basicSkillsUnassessedFields(scientific).isEmpty());
        QCOMPARE(basicSkillsFeedback(scientific, once), QStringLiteral("Good reader"));
    }

    void sessionArgsCompareAndHash()
    {
        const EvaluationSessionArgs a{QStringLiteral("ana"), 3};
        const EvaluationSessionArgs same{QStringLiteral("ana"), 3};
        const EvaluationSessionArgs otherGrade{QStringLiteral("ana"), 4};
        QVERIFY(a == same);
        // Equal arguments must hash alike, or a hash container would treat them as different keys.
        // The unequal pair is compared with == only, since different values may share a hash.
        QCOMPARE(qHash(a), qHash(same));
        QVERIFY(!(a == otherGrade));
        // The duplicate collapses, so three arguments leave two entries.
        QCOMPARE(QSet<EvaluationSessionArgs>({a, same, otherGrade}).size(), 2);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it, linking would fail for lack of the meta-object code.
KESTROVA_GUILESS_TEST_MAIN(EvaluationSessionModelTest)
#include "evaluation_session_model_test.moc"
