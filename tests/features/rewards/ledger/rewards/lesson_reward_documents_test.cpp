/*
 * Follows a reward lesson from its manifest through the issued session to the receipt that pays
 * for it, with documents built in memory. lessonRewardManifest makes the canonical manifest,
 * LessonRewardSession::parse holds a session document against it and the account, and
 * LessonRewardResult::parse holds an answer against the account and a parsed session. The helpers
 * build an accepted document for each stage; the tables edit it by dotted path and name the
 * expected refusal, an empty message meaning accepted. The helper documents share ids, counts and
 * totals with one another, so changing one value can turn many rows.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QTest>

#include <functional>

namespace {
// The tables compare whole messages, so these texts must match the parsers letter for letter. The
// text also tells which stage of checking refused the document, which is why a row names one of
// them rather than just "refused".
const QString kLrdNeedsVerification = QStringLiteral("This lesson needs assessment verification.");
const QString kLrdUnverifiedLesson = QStringLiteral("The reward lesson could not be verified.");
const QString kLrdLessonChanged = QStringLiteral("The assigned lesson changed.");
const QString kLrdAssessmentSet = QStringLiteral("Missing or unexpected assessment.");
const QString kLrdInvalidAssessment = QStringLiteral("Invalid issued assessment.");
const QString kLrdInvalidTicket = QStringLiteral("Invalid saved Ticket selection.");
const QString kLrdInvalidEstimate = QStringLiteral("Invalid local assessment estimate.");
const QString kLrdUnverifiedReceipt = QStringLiteral("The Lesson reward receipt could not be verified.");
// The scope is a JSON array kept as plain text and compared as a string, so even an added blank
// would make it a different scope.
const QString kLrdScope = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");

using Edit = std::function<void(QVariantMap &)>;

// Reads a value from JSON text so that a row gets the number type the text implies: "2000.0" stays
// a double, where the literal 2000 would be an integer.
QVariant lrdJson(const char *text)
{
    return RewardDocs::json(QByteArray(text));
}

// Sets or (with an invalid value) removes the value at a dotted path, creating maps on the way.
void lrdSetPath(QVariantMap &map, QStringList keys, const QVariant &value)
{
    // Takes the key from this call's own copy of the list, so the caller's path is untouched. At
    // least one key must be present; splitting a string always yields one.
    const QString key = keys.takeFirst();
    if (keys.isEmpty()) {
        // A JSON null is a valid QVariant holding nullptr and is stored. A default-constructed
        // QVariant is the invalid one that removes the key.
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        return;
    }
    // toMap() returns a copy, so the edited inner map has to be inserted again below or the change
    // would be lost. For "manifest.level" the copy of "manifest" gets the new level and then
    // replaces the old map. A missing key, or a value that is not a map, starts as an empty map
    // here.
    QVariantMap inner = map.value(key).toMap();
    lrdSetPath(inner, keys, value);
    map.insert(key, inner);
}

Edit lrdSet(const QString &path, const QVariant &value)
{
    // Path and value are captured by copy because the edit runs later, when the row is built.
    // Since the dot separates levels, a key that itself contains a dot cannot be reached this way.
    return [path, value](QVariantMap &map) { lrdSetPath(map, path.split(QLatin1Char('.')), value); };
}

Edit lrdRemove(const QString &path)
{
    return lrdSet(path, QVariant());
}

// As ExactJson reads it: integers as qlonglong, null as nullptr.
QVariantMap lrdNormal(const QVariantMap &map)
{
    // Text that cannot be parsed gives an empty map instead of an error, so a document broken by
    // an edit would show up as an unexpected refusal in its row.
    return ExactJson::parse(ExactJson::write(map)).value_or(QVariant()).toMap();
}

QVariantMap lrdEdited(QVariantMap map, const QList<Edit> &edits)
{
    // Edits run in list order on a private copy, so a later edit sees the result of an earlier
    // one. The JSON round trip comes last because the edits bring in plain int values, which the
    // parsers would otherwise see in another type than a real document has.
    for (const Edit &edit : edits)
        edit(map);
    return lrdNormal(map);
}

RewardAccountSnapshot lrdAccount()
{
    // Sessions and receipts are held against this account. Its account id, migration id and policy
    // fingerprint have to agree with the hex values in lrdServiceDocument() and lrdAnswer().
    const RewardDocs docs = RewardDocs::centreLearner().withPolicy().withProgress();
    return RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
}

QVariantMap lrdIssued(const QString &path, int count)
{
    // These four keys are the whole set a service assessment may have; the row "fifth key" shows
    // that one more is refused. The count becomes part of the rules as well, since a prepared
    // document needs that many answer keys.
    return QVariantMap{{"assetPath", path},
                       {"assetSha256", RewardDocs::hex64(QLatin1Char('1'))},
                       {"contentHash", RewardDocs::hex64(QLatin1Char('2'))},
                       {"questionCount", count}};
}

// Level 3 "Cat Tale" with eye kinetics, reading and spelling, as the service issues it.
QVariantMap lrdServiceManifest()
{
    // The sections go in unsorted and come out as eye_kinetics, reading, spelling. The three empty
    // options are the spelling file, the advanced file and the ticket group, none of which these
    // sections use.
    return lessonRewardManifest("English", 3, "Cat Tale", "ML51", std::nullopt, std::nullopt, std::nullopt,
                                {"spelling", "reading", "eye_kinetics"});
}

QVariantMap lrdServiceDocument()
{
    // The issue time 1000 lies before the expiry 2000, as the session demands. Only reading and
    // spelling carry an assessment, because eye_kinetics is not among the assessed sections. The
    // "extra" key is unknown to the session and is there for storedForm(), which expects it to
    // survive.
    return lrdNormal(QVariantMap{
        {"sessionId", "s-1"},
        {"assignmentId", QVariant::fromValue(nullptr)},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},
        {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))},
        {"issuedAtMs", 1000},
        {"expiresAtMs", 2000},
        {"manifest", lrdServiceManifest()},
        {"assessments", QVariantMap{{"reading", lrdIssued("assets/LEVEL3/Cat Tale.BGP", 5)},
                                    {"spelling", lrdIssued("assets/LEVEL3/Cat Tale.SPL", 10)}}},
        {"extra", "kept"},
    });
}

// Afrikaans level 7 with a random ticket and perceptual spelling, prepared on the device.
QVariantMap lrdPreparedManifest()
{
    // The spelling file "DB2" and the group "6" come back in the asset paths of
    // lrdPreparedDocument(), so the two helpers have to be changed together.
    return lessonRewardManifest("Afrikaans", 7, "Die Kat", "ML52", QStringLiteral("DB2"), std::nullopt,
                                QStringLiteral("6"), {"ticket", "perceptual_spelling", "writing"});
}

QVariantMap lrdPreparedDocument()
{
    // Six questions go with six different lower-case letters. The tables refuse a ticket with five
    // questions, a repeated letter or a capital.
    QVariantMap ticket = lrdIssued("assets/ticket/GROUPS.CKT#group-6", 6);
    ticket.insert("ticketLetters", QVariantList{"a", "b", "c", "d", "e", "f"});
    // Starting from the service document keeps the session id, account ids and times valid; the
    // inserts below replace the manifest and the assessments and add what belongs to device
    // preparation.
    QVariantMap document = lrdServiceDocument();
    document.insert("manifest", lrdPreparedManifest());
    document.insert("localPreparation", "lesson-offline-v1");
    // Writing is in the manifest but has no entry here, because it is not an assessed section. An
    // entry for it would count as unexpected.
    document.insert("assessments", QVariantMap{{"ticket", ticket},
                                               {"perceptual_spelling", lrdIssued("assets/PERSEP/Pspelling/DB2.SPL", 2)}});
    document.insert("unavailableAssessments", QVariantList{});
    // Each assessment needs one text key per question: six for the ticket and two for
    // perceptual_spelling, the same numbers as the counts given to lrdIssued() above.
    document.insert("localAnswerKeys", QVariantMap{{"ticket", QVariantList{"a", "b", "c", "d", "e", "f"}},
                                                   {"perceptual_spelling", QVariantList{"kat", "hond"}}});
    return lrdNormal(document);
}

QString lrdSessionRefusal(const QVariantMap &document, const QVariant &assignment, const QVariantMap &manifest)
{
    // Returns the refusal's message, or an empty string when the session parses. Other exception
    // types are not caught, so they fail the test instead of passing for a refusal.
    try {
        // A null QVariant stands for "no assignment expected", which the parser takes as an empty
        // optional and not as empty text.
        const std::optional<QString> expected = assignment.isNull() ? std::nullopt : std::optional<QString>(assignment.toString());
        LessonRewardSession::parse(document, lrdAccount(), expected, manifest, kLrdScope, "s-1");
        return QString();
    } catch (const FormatException &error) {
        return error.message();
    }
}

LessonRewardSession lrdSession()
{
    // The receipt table judges its answers against this session. Its sections are eye_kinetics,
    // reading and spelling, so "ticket" serves there as a section outside it.
    return LessonRewardSession::parse(lrdServiceDocument(), lrdAccount(), std::nullopt, lrdServiceManifest(), kLrdScope, "s-1");
}

// The account after a "reading" award of 17 XP and 2500 units at revision 6.
QVariantMap lrdReturnedAccount()
{
    // The figures have to add up, as 117 lesson XP and 50 arcade XP make 167. lrdAnswer() repeats
    // the revision, the balance and the XP totals, and at an equal revision a difference from them
    // is refused.
    return RewardDocs::centreLearner()
        .withPolicy()
        .withProgress()
        .set("revision", 6)
        .set("account.xp", QVariantMap{{"total", 167}, {"lesson", 117}, {"arcade", 50}})
        .set("account.earnedRevezUnits", 3500)
        .set("account.balanceRevezUnits", 3200)
        .map();
}

QVariantMap lrdAnswer(const QString &eventId)
{
    // The event id is used for the reference id too, since both must match the claimed section.
    // The amounts keep the receipt's own order: 2500 units awarded out of 12500 proposed, and 17
    // XP awarded within 117 lesson XP. 12500 is the weight 5 of reading times 2500.
    const QVariantMap receipt{
        {"xpAwarded", 17},           {"revezAwardedUnits", 2500}, {"revezProposedUnits", 12500},
        {"revezSpentUnits", 0},      {"accountRevision", 6},      {"balanceRevezUnits", 3200},
        {"totalXp", 167},            {"lessonXp", 117},           {"arcadeXp", 50},
        {"dayStreak", 3},            {"eventId", eventId},        {"referenceId", eventId},
        {"schemaVersion", 1},        {"kind", "award"},           {"source", "journey"},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},       {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},     {"policyId", "policy-1"},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))}, {"reason", "eligible"},
        {"earnedAchievements", QVariantList{"first-lesson"}},
    };
    return lrdNormal(QVariantMap{{"receipt", receipt}, {"rewardAccount", lrdReturnedAccount()}, {"replayed", false}});
}
} // namespace

// Qt Test runs each slot ending in _data first and then calls the slot of the plain name once per
// row, so the rows share nothing but the constant helpers above.
class LessonRewardDocumentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vocabulary()
    {
        QCOMPARE(LessonRewardSections::all().size(), 9);
        QCOMPARE(LessonRewardSections::assessed(),
                 QStringList({"spelling", "perceptual_spelling", "perceptual_spelling_adv", "reading", "ticket"}));
        // The weights reappear in the receipt limits: eye_kinetics with weight 1 may propose 2500
        // units and no more. A changed weight therefore also moves rows in receipt_data().
        QCOMPARE(LessonRewardSections::weight("eye_kinetics"), 1);
        QCOMPARE(LessonRewardSections::weight("reading"), 5);
        QCOMPARE(LessonRewardSections::weight("writing"), 2);
    }

    void manifest_data()
    {
        // The columns must be declared in the order and with the exact types that the row lambda
        // streams below, because Qt Test checks both at run time and not when compiling.
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("reading");
        // The three optional arguments are QVariant columns so that a row can tell an absent
        // value, the invalid QVariant, from a given text.
        QTest::addColumn<QVariant>("spellingFile");
        QTest::addColumn<QVariant>("advancedFile");
        QTest::addColumn<QVariant>("ticketGroup");
        QTest::addColumn<QStringList>("sections");
        // The manifest's text, or the refusal's message.
        QTest::addColumn<QString>("expected");

        const QVariant none;
        auto row = [&](const char *name, const QString &language, qint64 level, const QString &story, const QString &reading,
                       const QVariant &spelling, const QVariant &advanced, const QVariant &group, const QStringList &sections,
                       const QString &expected) {
            QTest::newRow(name) << language << level << story << reading << spelling << advanced << group << sections << expected;
        };
        // Keys are written in alphabetical order and the story keeps its outer blanks. The first
        // two rows share this text, so the order in which sections are passed in leaves no trace.
        const QString plain = R"({"language":"English","level":1,"perceptReadingFile":"ML51","sections":["reading","writing"],"story":" Cat "})";
        row("sorted", "English", 1, " Cat ", "ML51", none, none, none, {"writing", "reading"}, plain);
        row("already sorted", "English", 1, " Cat ", "ML51", none, none, none, {"reading", "writing"}, plain);
        row("level 100", "Afrikaans", 100, "Kat", "ML53", none, none, none, {"writing"},
            R"({"language":"Afrikaans","level":100,"perceptReadingFile":"ML53","sections":["writing"],"story":"Kat"})");
        // Together with the rows for levels 1, 100 and 101 this pins the range to 1 through 100,
        // both ends included.
        row("level 0", "English", 0, "Cat", "ML51", none, none, none, {"writing"}, kLrdNeedsVerification);
        row("level 101", "English", 101, "Cat", "ML51", none, none, none, {"writing"}, kLrdNeedsVerification);
        // A story of nothing but blanks is refused, although " Cat " above is accepted and written
        // untrimmed: blanks are ignored for the emptiness check and kept in the result.
        row("story of two blanks", "English", 1, "  ", "ML51", none, none, none, {"writing"}, kLrdNeedsVerification);
        row("ML54", "English", 1, "Cat", "ML54", none, none, none, {"writing"}, kLrdNeedsVerification);
        row("other language", "German", 1, "Cat", "ML51", none, none, none, {"writing"}, kLrdNeedsVerification);
        row("no sections", "English", 1, "Cat", "ML51", none, none, none, {}, kLrdNeedsVerification);
        row("repeated section", "English", 1, "Cat", "ML51", none, none, none, {"writing", "writing"}, kLrdNeedsVerification);
        row("unknown section", "English", 1, "Cat", "ML51", none, none, none, {"drawing"}, kLrdNeedsVerification);
        // All three optional values are given but none is written, because their keys depend on
        // the sections. Otherwise two equal lessons could differ by a file that neither uses.
        row("optional files only for their sections", "English", 1, "Cat", "ML51", "DB1", "DB2", "3", {"writing"},
            R"({"language":"English","level":1,"perceptReadingFile":"ML51","sections":["writing"],"story":"Cat"})");
        // With no advanced file of its own the section takes the plain spelling file, here "DB1"
        // for both. When neither is given, as in the next row, it falls back to "DA1".
        row("advanced from spelling file", "English", 1, "Cat", "ML51", "DB1", none, none, {"perceptual_spelling_adv", "perceptual_spelling"},
            R"({"language":"English","level":1,"perceptReadingFile":"ML51","perceptSpellingAdvFile":"DB1","perceptSpellingFile":"DB1","sections":["perceptual_spelling","perceptual_spelling_adv"],"story":"Cat"})");
        row("advanced default", "English", 1, "Cat", "ML51", none, none, none, {"perceptual_spelling_adv"},
            R"({"language":"English","level":1,"perceptReadingFile":"ML51","perceptSpellingAdvFile":"DA1","sections":["perceptual_spelling_adv"],"story":"Cat"})");
        // The given "DC1" wins over the spelling file "DB1". "DB1" is not written at all, because
        // perceptual_spelling is not among the sections.
        row("advanced given", "English", 1, "Cat", "ML51", "DB1", "DC1", none, {"perceptual_spelling_adv"},
            R"({"language":"English","level":1,"perceptReadingFile":"ML51","perceptSpellingAdvFile":"DC1","sections":["perceptual_spelling_adv"],"story":"Cat"})");
        row("ticket group default", "English", 1, "Cat", "ML51", none, none, none, {"ticket"},
            R"({"language":"English","level":1,"perceptReadingFile":"ML51","sections":["ticket"],"story":"Cat","ticketGroup":"1"})");
    }

    void manifest()
    {
        QFETCH(QString, language);
        QFETCH(qint64, level);
        QFETCH(QString, story);
        QFETCH(QString, reading);
        QFETCH(QVariant, spellingFile);
        QFETCH(QVariant, advancedFile);
        QFETCH(QVariant, ticketGroup);
        QFETCH(QStringList, sections);
        QFETCH(QString, expected);
        // An invalid QVariant becomes an empty optional. A plain toString() would pass empty text,
        // which is a given value and not an absent one.
        auto optional = [](const QVariant &value) {
            return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        // Holds either the manifest's text or the refusal's message, so one comparison covers both
        // outcomes and a row cannot pass by failing in the wrong way.
        QString actual;
        try {
            actual = QString::fromUtf8(ExactJson::write(lessonRewardManifest(language, level, story, reading, optional(spellingFile),
                                                                             optional(advancedFile), optional(ticketGroup), sections)));
        } catch (const FormatException &error) {
            actual = error.message();
        }
        QCOMPARE(actual, expected);
    }

    void session_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QVariant>("assignment");
        QTest::addColumn<QVariantMap>("manifest");
        QTest::addColumn<QString>("message");

        const QVariant none;
        const QVariantMap service = lrdServiceDocument();
        const QVariantMap prepared = lrdPreparedDocument();
        const QVariantMap serviceManifest = lrdServiceManifest();
        const QVariantMap preparedManifest = lrdPreparedManifest();
        auto row = [&](const char *name, const QVariantMap &base, const QList<Edit> &edits, const QString &message,
                       const QVariant &assignment = QVariant(), const QVariantMap &manifest = QVariantMap()) {
            // The expected manifest is chosen by the address of the base, not by its content. A
            // row must pass the local variable service itself; a copy of it would be paired with
            // the prepared manifest and refused for that reason.
            const QVariantMap expected = !manifest.isEmpty() ? manifest : &base == &service ? serviceManifest : preparedManifest;
            QTest::newRow(name) << lrdEdited(base, edits) << assignment << expected << message;
        };
        // The expected manifest for rows that add a ticket to the service lesson. It has to be
        // passed explicitly, since the default chosen by row() has no ticket section.
        auto withTicket = [](const char *group) {
            return lessonRewardManifest("English", 3, "Cat Tale", "ML51", std::nullopt, std::nullopt, QString::fromLatin1(group),
                                        {"spelling", "reading", "eye_kinetics", "ticket"});
        };

        row("service document", service, {}, "");
        row("device document", prepared, {}, "");
        // Identity and time.
        row("assignment null on both sides, key absent", service, {lrdRemove("assignmentId")}, "");
        // The assignment has to agree on both sides. The two rows after this one set it on one
        // side each, in the document or in the expectation, and both are refused.
        row("assignment on both sides", service, {lrdSet("assignmentId", "as-1")}, "", "as-1");
        row("assignment only in the document", service, {lrdSet("assignmentId", "as-1")}, kLrdUnverifiedLesson);
        row("assignment only expected", service, {}, kLrdUnverifiedLesson, "as-1");
        row("other session", service, {lrdSet("sessionId", "s-2")}, kLrdUnverifiedLesson);
        row("other account", service, {lrdSet("accountId", RewardDocs::hex64(QLatin1Char('c')))}, kLrdUnverifiedLesson);
        row("other migration", service, {lrdSet("migrationId", RewardDocs::hex64(QLatin1Char('c')))}, kLrdUnverifiedLesson);
        row("other policy", service, {lrdSet("policyFingerprint", RewardDocs::hex64(QLatin1Char('e')))}, kLrdUnverifiedLesson);
        // The issue time must be strictly before the expiry, so 2000 against 2000 is refused.
        row("issued at expiry", service, {lrdSet("issuedAtMs", 2000)}, kLrdUnverifiedLesson);
        // An expiry of 2 ms after the epoch still passes: parsing compares the two times with each
        // other and not with the clock, so a saved session can be read after it has run out.
        row("expiry long past", service, {lrdSet("issuedAtMs", 1), lrdSet("expiresAtMs", 2)}, "");
        // The number equals the accepted 2000, but its type is wrong. Integer fields take integers
        // only.
        row("expiry as double", service, {lrdSet("expiresAtMs", lrdJson("2000.0"))}, kLrdUnverifiedLesson);
        row("manifest not a map", service, {lrdSet("manifest", "m")}, kLrdUnverifiedLesson);
        // Manifest.
        row("level 3.0", service, {lrdSet("manifest.level", lrdJson("3.0"))}, kLrdNeedsVerification);
        row("sections as text", service, {lrdSet("manifest.sections", "reading")}, kLrdNeedsVerification);
        row("ticket group as number", prepared, {lrdSet("manifest.ticketGroup", 6)}, kLrdNeedsVerification);
        // A manifest that breaks a rule of its own gives this message. The next row has a
        // well-formed manifest that merely differs from the expected one, and gets the "changed"
        // message instead.
        row("refused value", service, {lrdSet("manifest.perceptReadingFile", "ML54")}, kLrdNeedsVerification);
        row("other level", service, {lrdSet("manifest.level", 4)}, kLrdLessonChanged);
        // The document's sections are sorted before the comparison, so their order alone does not
        // count as a changed lesson.
        row("sections unsorted", service, {lrdSet("manifest.sections", QVariantList{"spelling", "reading", "eye_kinetics"})}, "");
        // The document leaves out ticketGroup while the expected manifest has "1". They agree
        // because the default fills in "1", and the asset path must then name group-1.
        row("ticket group left to its default", service,
            {lrdSet("manifest.sections", QVariantList{"eye_kinetics", "reading", "spelling", "ticket"}),
             lrdSet("assessments.ticket", lrdIssued("assets/ticket/GROUPS.CKT#group-1", 6))},
            "", none, withTicket("1"));
        // Assessment set.
        row("reading missing", service, {lrdRemove("assessments.reading")}, kLrdAssessmentSet);
        row("assessments not a map", service, {lrdSet("assessments", QVariantList{})}, kLrdAssessmentSet);
        // The issued set must match the assessed sections in both directions: a missing entry and
        // an entry for an unassessed section are refused alike.
        row("unassessed section issued", service, {lrdSet("assessments.eye_kinetics", lrdIssued("x", 1))}, kLrdAssessmentSet);
        // The list of unavailable assessments excuses a gap only in a document prepared on the
        // device. The same omission is accepted in the next row, which starts from the prepared
        // document.
        row("unavailable ignored for the service", service, {lrdRemove("assessments.reading"),
                                                              lrdSet("unavailableAssessments", QVariantList{"reading"})},
            kLrdAssessmentSet);
        row("unavailable on the device", prepared, {lrdRemove("assessments.perceptual_spelling"),
                                                     lrdSet("unavailableAssessments", QVariantList{"perceptual_spelling"})},
            "");
        // An assessment is either issued or unavailable. Being both, or being listed twice as in
        // the next row, breaks the set.
        row("issued and unavailable", prepared, {lrdSet("unavailableAssessments", QVariantList{"perceptual_spelling"})},
            kLrdAssessmentSet);
        row("unavailable twice", prepared, {lrdRemove("assessments.perceptual_spelling"),
                                             lrdSet("unavailableAssessments", QVariantList{"perceptual_spelling", "perceptual_spelling"})},
            kLrdAssessmentSet);
        // Each issued assessment.
        row("fifth key", service, {lrdSet("assessments.reading.note", "x")}, kLrdInvalidAssessment);
        // With the two rows below this sets the range of a question count: 1 is accepted elsewhere
        // in no row, 0 and 201 are refused, and 200 is accepted.
        row("question count 0", service, {lrdSet("assessments.reading.questionCount", 0)}, kLrdInvalidAssessment);
        row("question count 201", service, {lrdSet("assessments.reading.questionCount", 201)}, kLrdInvalidAssessment);
        row("question count 200", service, {lrdSet("assessments.reading.questionCount", 200)}, "");
        // The path has to follow from the manifest: level 3 and the story "Cat Tale" give
        // assets/LEVEL3/Cat Tale.BGP for reading, so another story's file is refused.
        row("other asset path", service, {lrdSet("assessments.reading.assetPath", "assets/LEVEL3/Dog.BGP")}, kLrdInvalidAssessment);
        row("upper-case hash", service, {lrdSet("assessments.spelling.contentHash", RewardDocs::hex64(QLatin1Char('A')))},
            kLrdInvalidAssessment);
        row("repeated letter", prepared, {lrdSet("assessments.ticket.ticketLetters", QVariantList{"a", "b", "c", "d", "e", "e"})},
            kLrdInvalidTicket);
        row("capital letter", prepared, {lrdSet("assessments.ticket.ticketLetters", QVariantList{"a", "b", "c", "d", "e", "F"})},
            kLrdInvalidTicket);
        // The answer keys are cut to five along with the count, so that they still agree and the
        // ticket's own rule is what refuses the document.
        row("ticket count 5", prepared, {lrdSet("assessments.ticket.questionCount", 5), lrdSet("localAnswerKeys.ticket", QVariantList{"a", "b", "c", "d", "e"})},
            kLrdInvalidTicket);
        // The ticket itself is valid on the device, but its ticketLetters key is one too many in a
        // service document. Manifest and group are set to match so that no earlier check refuses
        // first.
        row("letters of a service ticket", service,
            {lrdSet("manifest.sections", QVariantList{"eye_kinetics", "reading", "spelling", "ticket"}),
             lrdSet("manifest.ticketGroup", "6"),
             lrdSet("assessments.ticket", lrdPreparedDocument().value("assessments").toMap().value("ticket"))},
            kLrdInvalidAssessment, none, withTicket("6"));
        // Two questions need two keys, and the next row shows that a key must also be text.
        row("answer keys one short", prepared, {lrdSet("localAnswerKeys.perceptual_spelling", QVariantList{"kat"})},
            kLrdInvalidEstimate);
        row("answer key not text", prepared, {lrdSet("localAnswerKeys.perceptual_spelling", QVariantList{"kat", 2})},
            kLrdInvalidEstimate);
    }

    void session()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QVariant, assignment);
        QFETCH(QVariantMap, manifest);
        QFETCH(QString, message);
        QCOMPARE(lrdSessionRefusal(document, assignment, manifest), message);
    }

    void storedForm()
    {
        QVariantMap document = lrdPreparedDocument();
        // A scope inside the document must not decide who owns the session. The value passed to
        // parse() wins, the key is dropped from document(), and toJson() writes the passed scope.
        document.insert("ownerScope", "someone else");
        // The service may write the sections in any order; the session keeps the canonical manifest.
        lrdSetPath(document, {"manifest", "sections"}, QVariantList{"writing", "ticket", "perceptual_spelling"});
        document = lrdNormal(document);
        const LessonRewardSession session
            = LessonRewardSession::parse(document, lrdAccount(), std::nullopt, lrdPreparedManifest(), kLrdScope, "s-1");
        QVERIFY(!session.document().contains("ownerScope"));
        QCOMPARE(session.document().value("extra").toString(), QStringLiteral("kept"));
        QCOMPARE(ExactJson::write(session.manifest()), ExactJson::write(lrdPreparedManifest()));
        QCOMPARE(session.ownerScope(), kLrdScope);
        QCOMPARE(session.toJson().value("ownerScope").toString(), kLrdScope);
        QVERIFY(session.isLocallyPrepared());
        QCOMPARE(session.sections(), QStringList({"perceptual_spelling", "ticket", "writing"}));
        QCOMPARE(session.assessments().keys(), QStringList({"perceptual_spelling", "ticket"}));
        // The session has perceptual_spelling but not spelling, and the first does not count as
        // the second. The service session at the end is the opposite case.
        QVERIFY(!session.spelling());
        QCOMPARE(session.assessment("perceptual_spelling")->value("questionCount").toLongLong(), 2);

        // What toJson() writes must parse again into an equal session, since that is the form a
        // saved lesson is read back from.
        const LessonRewardSession again
            = LessonRewardSession::parse(session.toJson(), lrdAccount(), std::nullopt, lrdPreparedManifest(), kLrdScope, "s-1");
        QVERIFY(again == session);
        QVERIFY(!lrdSession().isLocallyPrepared());
        QVERIFY(lrdSession().spelling());
    }

    void eventId()
    {
        // SHA-256 of the UTF-8 text ["s-1","reading"].
        QCOMPARE(LessonRewardResult::eventId("s-1", QStringLiteral("reading")),
                 QStringLiteral("section_a02c6b28bf48691bbbbc571e66f97842fd9f29547863a86bd3329630944186a4"));
        // Without a section the id is just the session id behind "lesson_", with no hash, so a
        // claim for the whole lesson cannot coincide with one for a section.
        QCOMPARE(LessonRewardResult::eventId("s-1", std::nullopt), QStringLiteral("lesson_s-1"));
        // The expected hash is taken over literal text, which fixes the details of the canonical
        // form: "a" before "b", no blanks, and é as UTF-8 bytes rather than an escape.
        QCOMPARE(contentHash(QVariantMap{{"b", 1}, {"a", QVariantList{"é"}}}),
                 QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("{\"a\":[\"é\"],\"b\":1}").toUtf8(),
                                                              QCryptographicHash::Sha256).toHex()));
    }

    void receipt_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QVariant>("section");
        QTest::addColumn<QString>("message");

        // The event id depends on session and section, so a row that claims another section also
        // needs an answer built with that section's id; otherwise it would be refused for the id
        // and not for what it tests.
        const QString reading = LessonRewardResult::eventId("s-1", QStringLiteral("reading"));
        const QString eye = LessonRewardResult::eventId("s-1", QStringLiteral("eye_kinetics"));
        const QVariantMap base = lrdAnswer(reading);
        auto row = [&](const char *name, const QList<Edit> &edits, const QString &message,
                       const QVariant &section = QStringLiteral("reading"), const QVariantMap &from = QVariantMap()) {
            // A row without its own answer starts from the reading answer, which is accepted
            // unedited.
            QTest::newRow(name) << lrdEdited(from.isEmpty() ? base : from, edits) << section << message;
        };

        row("17 XP for reading", {}, "");
        row("18 XP for reading", {lrdSet("receipt.xpAwarded", 18)}, kLrdUnverifiedReceipt);
        // The base answer's 17 XP and 12500 units are too much for this section, so both are
        // lowered to its limits of 1 and 2500. The two rows below exceed one limit each.
        row("eye kinetics at its ceilings", {lrdSet("receipt.xpAwarded", 1), lrdSet("receipt.revezProposedUnits", 2500)}, "",
            "eye_kinetics", lrdAnswer(eye));
        row("eye kinetics 2 XP", {lrdSet("receipt.xpAwarded", 2), lrdSet("receipt.revezProposedUnits", 2500)}, kLrdUnverifiedReceipt,
            "eye_kinetics", lrdAnswer(eye));
        row("eye kinetics 2501 proposed", {lrdSet("receipt.xpAwarded", 1), lrdSet("receipt.revezProposedUnits", 2501)},
            kLrdUnverifiedReceipt, "eye_kinetics", lrdAnswer(eye));
        // A claim without a section is measured against the whole session, here up to 28 XP and
        // 20000 proposed units. The next row goes over by a single XP.
        row("whole lesson at its ceiling", {lrdSet("receipt.xpAwarded", 28), lrdSet("receipt.revezProposedUnits", 20000)}, "",
            QVariant(), lrdAnswer("lesson_s-1"));
        row("whole lesson over its ceiling", {lrdSet("receipt.xpAwarded", 29)}, kLrdUnverifiedReceipt, QVariant(),
            lrdAnswer("lesson_s-1"));
        row("awarded over proposed", {lrdSet("receipt.revezAwardedUnits", 12501)}, kLrdUnverifiedReceipt);
        // Revision 5 is older than the returned account's 6, so later changes may have moved the
        // balance and 999 is accepted. At revision 6 the two must agree, and 3201 against 3200 is
        // refused in the next row.
        row("earlier revision, other balance", {lrdSet("receipt.accountRevision", 5), lrdSet("receipt.balanceRevezUnits", 999)}, "");
        row("equal revision, balance off by one", {lrdSet("receipt.balanceRevezUnits", 3201)}, kLrdUnverifiedReceipt);
        row("revision past the account", {lrdSet("receipt.accountRevision", 7)}, kLrdUnverifiedReceipt);
        row("total not lesson plus arcade", {lrdSet("receipt.totalXp", 166)}, kLrdUnverifiedReceipt);
        // Revision 5 and a total of 66, which is 16 plus 50, keep the other checks satisfied. What
        // remains is 17 XP awarded against a lesson total of 16, which cannot hold the award.
        row("lesson XP below the award", {lrdSet("receipt.xpAwarded", 17), lrdSet("receipt.accountRevision", 5),
                                          lrdSet("receipt.lessonXp", 16), lrdSet("receipt.totalXp", 66)},
            kLrdUnverifiedReceipt);
        row("unknown achievement", {lrdSet("receipt.earnedAchievements", QVariantList{"moon-walker"})}, kLrdUnverifiedReceipt);
        row("achievements absent", {lrdRemove("receipt.earnedAchievements")}, kLrdUnverifiedReceipt);
        row("section outside the session", {}, kLrdUnverifiedReceipt, "ticket");
        row("wrong event id", {lrdSet("receipt.eventId", "lesson_s-1")}, kLrdUnverifiedReceipt);
        row("wrong reference id", {lrdSet("receipt.referenceId", "x")}, kLrdUnverifiedReceipt);
        row("replayed as text", {lrdSet("replayed", "true")}, kLrdUnverifiedReceipt);
        row("replayed", {lrdSet("replayed", true)}, "");
        row("Revez spent", {lrdSet("receipt.revezSpentUnits", 1)}, kLrdUnverifiedReceipt);
        // 5 XP would be within the limit for reading, so it is the double type that refuses this
        // row.
        row("XP as double", {lrdSet("receipt.xpAwarded", lrdJson("5.0"))}, kLrdUnverifiedReceipt);
        // 2^53 is one past the largest integer that JSON numbers are commonly trusted to carry
        // exactly, 9007199254740991.
        row("day streak 2^53", {lrdSet("receipt.dayStreak", lrdJson("9007199254740992"))}, kLrdUnverifiedReceipt);
        row("other kind", {lrdSet("receipt.kind", "purchase")}, kLrdUnverifiedReceipt);
        row("other source", {lrdSet("receipt.source", "arcade")}, kLrdUnverifiedReceipt);
        row("schema 2", {lrdSet("receipt.schemaVersion", 2)}, kLrdUnverifiedReceipt);
        row("other reason", {lrdSet("receipt.reason", "bonus")}, kLrdUnverifiedReceipt);
        row("capped", {lrdSet("receipt.reason", "capped")}, "");
        row("other policy id", {lrdSet("receipt.policyId", "policy-2")}, kLrdUnverifiedReceipt);
        row("receipt fingerprint", {lrdSet("receipt.policyFingerprint", RewardDocs::hex64(QLatin1Char('e')))}, kLrdUnverifiedReceipt);
        // The receipt itself is unchanged here. The returned account is also held against the
        // known one, so a different policy or scheme there refuses the answer.
        row("returned account under another policy",
            {lrdSet("rewardAccount.policy.fingerprint", RewardDocs::hex64(QLatin1Char('e')))}, kLrdUnverifiedReceipt);
        row("returned account of another scheme", {lrdSet("rewardAccount.account.schemeId", "scheme-2")}, kLrdUnverifiedReceipt);
        row("receipt not a map", {lrdSet("receipt", "r")}, kLrdUnverifiedReceipt);
        // The returned account fails its own parsing first, and that message comes through
        // unchanged instead of the receipt's.
        row("returned account refused on its own", {lrdSet("rewardAccount.account.balanceRevezUnits", 3201)},
            QStringLiteral("The rewards account could not be verified."));
    }

    void receipt()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(QVariant, section);
        QFETCH(QString, message);
        const std::optional<QString> claimed = section.isValid() ? std::optional<QString>(section.toString()) : std::nullopt;
        try {
            const LessonRewardResult result
                = LessonRewardResult::parse(answer, lrdAccount(), claimed, lrdSession(), RewardDocs::kLearner);
            // Reached when parsing succeeded, so a row that expects a refusal fails here because
            // its message is not empty.
            QCOMPARE(QString(), message);
            QCOMPARE(ExactJson::write(result.receipt()), ExactJson::write(answer.value("receipt")));
            // The result carries the returned account at revision 6, not the one passed in for
            // checking.
            QCOMPARE(result.rewardAccount().revision(), 6);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonRewardDocumentsTest)
#include "lesson_reward_documents_test.moc"
