/*
 * Checks the wording a user sees around saving an evaluation: failure messages, storage labels,
 * submission names, missing-field lists, score range errors and observation text errors. Most
 * checks are table-driven: a slot ending in _data fills named rows, and Qt Test then runs the slot
 * of the same name once per row, reading the columns back with QFETCH. Small helpers turn table
 * values such as 0, a null string or an invalid QVariant into empty optionals, and turn optional
 * results back into something QCOMPARE can match. Expected texts are compared whole, so a change
 * of wording, punctuation or typographic apostrophe in the tested functions has to be repeated
 * here, in English and Afrikaans.
 */
#include "test_environment.h"

#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QTest>

namespace {
// General fallback text, expected when neither the status nor the code selects something more
// specific. Several rows share it, which lets them show that a near miss, such as a code in the
// wrong case, gets no special message.
const QString kNotFinished = QStringLiteral(
    "We could not finish this step. Check your internet connection. Keep this screen open if you have unsaved "
    "changes, then try again.");
const QString kNotFinishedAf = QStringLiteral(
    "Ons kon nie hierdie stap voltooi nie. Gaan jou internetverbinding na. Hou hierdie skerm oop as jy ongestoorde "
    "veranderinge het en probeer weer.");
// Expected both for a bare 409 and for an unconfirmed-save code that arrives without a status, so
// the two routes must keep giving identical text.
const QString kUnconfirmed = QStringLiteral(
    "Zentaro has not confirmed this save. Check the student’s Zentaro evaluations before sending again. To use "
    "these results in an existing report, choose that report and review the update. Do not create another copy to "
    "retry.");
const QString kUnconfirmedAf = QStringLiteral(
    "Zentaro het nie hierdie stoor bevestig nie. Gaan die student se Zentaro-evaluasies na voordat jy weer stuur. "
    "Kies ’n bestaande verslag en gaan die bywerking na om hierdie resultate daarin te gebruik. Moenie nog ’n kopie "
    "skep om weer te probeer nie.");
// Used by the grade checks when the server grade is absent or outside the accepted grades.
const QString kNotConfirmed = QStringLiteral(
    "The student’s school grade could not be confirmed for Zentaro. Check the school grade on the student profile "
    "and refresh the Zentaro check. Your assessment stays saved.");
const QString kNotConfirmedAf = QStringLiteral(
    "Die student se skoolgraad kon nie vir Zentaro bevestig word nie. Gaan die skoolgraad op die studentprofiel na "
    "en verfris die Zentaro-kontrole. Jou assessering bly gestoor.");

// Table columns hold plain ints, so 0 stands for a request that produced no status. A row
// therefore cannot pass a real status of 0 to the tested function.
std::optional<int> statusOf(int status)
{
    return status ? std::optional<int>(status) : std::nullopt;
}

// Tests for null, not for empty: a default-constructed QString becomes no code, while an empty but
// non-null string would be passed on as a code.
std::optional<QString> codeOf(const QString &code)
{
    return code.isNull() ? std::nullopt : std::optional<QString>(code);
}

// Maps no message to an invalid QVariant, the value the tables use for "no error expected". An
// unexpected message then fails the comparison, and so does a missing one.
QVariant messageOf(const std::optional<QString> &message)
{
    return message ? QVariant(*message) : QVariant();
}

// Builds a session with a fixed id, student and name, so tests vary just the grade and language.
// Scores are left as the initial session has them, which missingSyncFields relies on when it
// expects all six fields to be reported.
EvaluationSession assessment(int grade, AppLanguage language = AppLanguage::en)
{
    return EvaluationSession::initial(QStringLiteral("0123456789abcdef"), QStringLiteral("s-7"), grade,
                                      QStringLiteral("Ana"), language);
}

// Repeats one code point, not one UTF-16 unit. U+1F600 takes two units, so a count of 10 gives a
// string whose size() is 20.
QString repeatedCodePoint(char32_t codePoint, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(&codePoint, 1);
    return text;
}
} // namespace

class EvaluationMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows cover single inputs as well as conflicts between status and code. The conflicting rows
    // fix the order in which the rules are tried, so reordering them in the tested function shows
    // up here.
    void actionMessages_data()
    {
        QTest::addColumn<int>("status"); // 0 = none
        QTest::addColumn<QString>("code"); // null = none
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");

        // Must stay null and not become an empty literal, because codeOf treats null alone as no
        // code.
        const QString none;
        // The code would match the busy rule by itself; the expected sign-in text shows that 401
        // is decided before the code is looked at.
        QTest::newRow("401") << 401 << QStringLiteral("BUSY")
                             << QStringLiteral("Sign in again, then reopen this evaluation to continue.")
                             << QStringLiteral("Meld weer aan en maak hierdie evaluasie weer oop om voort te gaan.");
        QTest::newRow("403") << 403 << none
                             << QStringLiteral("This account cannot change this student’s evaluation. Open the correct "
                                               "centre or ask your centre administrator for access.")
                             << QStringLiteral("Hierdie rekening kan nie die student se evaluasie verander nie. Maak "
                                               "die regte sentrum oop of vra jou sentrumadministrateur vir toegang.");
        // Same code as the next row but with 404. The not-found text must win here, so the status
        // is tested before the retained-history code.
        QTest::newRow("404 with any code")
            << 404 << QStringLiteral("ASSESSMENT_HISTORY_RETAINED")
            << QStringLiteral("We could not find this student or evaluation in Zentaro. Return to the student’s "
                              "evaluation list and refresh before continuing.")
            << QStringLiteral("Ons kon nie hierdie student of evaluasie in Zentaro vind nie. Keer terug na die "
                              "student se evaluasielys en verfris voordat jy voortgaan.");
        // A 409 normally means an unconfirmed save, but this code gives a more exact reason and
        // has to be tested before the bare status.
        QTest::newRow("409 history retained")
            << 409 << QStringLiteral("ASSESSMENT_HISTORY_RETAINED")
            << QStringLiteral("These results are already linked to a different Zentaro evaluation. Open that linked "
                              "report to edit it.")
            << QStringLiteral("Hierdie resultate is reeds aan ’n ander Zentaro-evaluasie gekoppel. Maak die "
                              "gekoppelde verslag oop om dit te wysig.");
        // With _X added the code no longer matches, so the text falls back to the general one. A
        // prefix or substring test would break this row.
        QTest::newRow("history retained is compared whole") << 0 << QStringLiteral("ASSESSMENT_HISTORY_RETAINED_X")
                                                            << kNotFinished << kNotFinishedAf;
        // The code carries a prefix, so the stale rule matches part of a code, unlike the
        // retained-history rule, which needs the whole of it.
        QTest::newRow("stale")
            << 0 << QStringLiteral("X_STALE")
            << QStringLiteral("The report changed while you were reviewing it. Open the latest preview and check the "
                              "results before confirming again.")
            << QStringLiteral("Die verslag het verander terwyl jy dit nagegaan het. Maak die jongste voorskou oop en "
                              "gaan die resultate na voordat jy weer bevestig.");
        // Again a partial match, with QUEUE_ in front. The busy text must be chosen before the
        // rule for 409, or the user would be told that the save is unconfirmed.
        QTest::newRow("busy wins over 409")
            << 409 << QStringLiteral("QUEUE_BUSY")
            << QStringLiteral("This evaluation is already being sent. Wait a moment, then reopen it to check its "
                              "status.")
            << QStringLiteral("Hierdie evaluasie word reeds gestuur. Wag ’n oomblik en maak dit weer oop om die status "
                              "na te gaan.");
        QTest::newRow("409 alone") << 409 << none << kUnconfirmed << kUnconfirmedAf;
        QTest::newRow("unconfirmed without status") << 0 << QStringLiteral("SAVE_UNCONFIRMED") << kUnconfirmed
                                                    << kUnconfirmedAf;
        // Lower case letters miss the rule that the row above hits, so the code must not be folded
        // to one case before matching.
        QTest::newRow("code tests are case-sensitive") << 0 << QStringLiteral("save_unconfirmed") << kNotFinished
                                                       << kNotFinishedAf;
        // Shared by two rows: a 422 without a code and a fields code without a status lead to the
        // same advice.
        const QString fieldsEn = QStringLiteral(
            "Some details need attention. Check the required scores and the highlighted fields, then try again.");
        const QString fieldsAf = QStringLiteral(
            "Sommige besonderhede moet nagegaan word. Gaan die vereiste tellings en gemerkte velde na en probeer weer.");
        QTest::newRow("422") << 422 << none << fieldsEn << fieldsAf;
        QTest::newRow("fields") << 0 << QStringLiteral("MISSING_FIELDS") << fieldsEn << fieldsAf;
        // A client error with no rule of its own gets the general text, not the one about the
        // service being unavailable that 502 receives.
        QTest::newRow("418") << 418 << none << kNotFinished << kNotFinishedAf;
        QTest::newRow("502")
            << 502 << none
            << QStringLiteral("Zentaro is unavailable at the moment. Keep any unsaved entries open. When it is "
                              "available, check the current report before making more changes.")
            << QStringLiteral("Zentaro is tans nie beskikbaar nie. Hou enige ongestoorde inskrywings oop. Wanneer dit "
                              "beskikbaar is, gaan die huidige verslag na voordat jy nog veranderinge maak.");
        QTest::newRow("none") << 0 << none << kNotFinished << kNotFinishedAf;
    }

    void actionMessages()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);

        // Leaves out the last argument, which also checks that English is the default; the next
        // call passes true for Afrikaans.
        QCOMPARE(evaluationActionMessage(statusOf(status), codeOf(code)), english);
        QCOMPARE(evaluationActionMessage(statusOf(status), codeOf(code), true), afrikaans);
    }

    void storageLabels_data()
    {
        QTest::addColumn<QString>("syncStatus");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");

        QTest::newRow("synced") << "synced" << "Saved in Zentaro" << "In Zentaro gestoor";
        // The status is matched case-sensitively. Like the pending and empty rows below, an
        // unmatched value gets the cautious label that the results are on this device, never a
        // claim that they reached the server.
        QTest::newRow("Synced is not synced") << "Synced" << "Saved on this device" << "Op hierdie toestel gestoor";
        QTest::newRow("syncing") << "syncing" << "Sending to Zentaro" << "Word na Zentaro gestuur";
        QTest::newRow("failed") << "failed" << QStringLiteral("Saved here · check Zentaro")
                                << QStringLiteral("Hier gestoor · gaan Zentaro na");
        QTest::newRow("pending") << "pending" << "Saved on this device" << "Op hierdie toestel gestoor";
        QTest::newRow("empty") << "" << "Saved on this device" << "Op hierdie toestel gestoor";
    }

    void storageLabels()
    {
        QFETCH(QString, syncStatus);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);

        QCOMPARE(evaluationStorageLabel(syncStatus), english);
        QCOMPARE(evaluationStorageLabel(syncStatus, true), afrikaans);
    }

    // Rows cover three outcomes: a stored name used as it is, a dated name when the start time can
    // be parsed, and a shorter undated name otherwise.
    void submissionNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("studentName");
        QTest::addColumn<QVariant>("storedName"); // invalid = none
        QTest::addColumn<QVariant>("startedAt");
        QTest::addColumn<QString>("name");

        const QVariant none;
        const QString id = QStringLiteral("0123456789abcdef");
        // Has no offset or zone, so the expected name repeats the same clock digits. Rows that
        // carry an offset are converted to UTC instead.
        const QVariant at9073(QStringLiteral("2026-03-05T09:07:03"));
        const QString dated = QStringLiteral(" — Evaluation 05/03/2026 09:07:03 · ");
        const QString stored = QStringLiteral("Ana — Evaluation 01/01/2026 10:00:00 · 01234567");
        // A start time is present too, yet the stored text comes back unchanged, so no new name is
        // built once one has been stored.
        QTest::newRow("stored name wins") << id << "Ana" << QVariant(stored) << at9073 << stored;
        // The spaces around the student name are removed before the name is joined to the dated
        // part.
        QTest::newRow("local start as written") << id << " Ana Lee " << none << at9073
                                                << QStringLiteral("Ana Lee") + dated + QStringLiteral("01234567");
        QTest::newRow("fractions of a second") << id << "Ana" << none << QVariant(QStringLiteral("2026-03-05T09:07:03.456"))
                                               << QStringLiteral("Ana") + dated + QStringLiteral("01234567");
        // 09:07:03 at +02:00 is 07:07:03 in UTC, and that is the time shown.
        QTest::newRow("offset shown in UTC")
            << id << "Ana" << none << QVariant(QStringLiteral("2026-03-05T09:07:03+02:00"))
            << QStringLiteral("Ana — Evaluation 05/03/2026 07:07:03 · 01234567");
        // 01:00 on 5 March at +02:00 is 23:00 on 4 March in UTC, so the date must be taken after
        // the conversion, not before.
        QTest::newRow("UTC across midnight")
            << id << "Ana" << none << QVariant(QStringLiteral("2026-03-05T01:00:00+02:00"))
            << QStringLiteral("Ana — Evaluation 04/03/2026 23:00:00 · 01234567");
        // Text that is no date does not cause a failure or an empty date; the name just drops its
        // dated part and the separators.
        QTest::newRow("unparsable start") << id << "Ana" << none << QVariant(QStringLiteral("yesterday"))
                                          << QStringLiteral("Ana Evaluation 01234567");
        // QVariant(QString()) is valid although its string is null, so the test body does insert
        // the extra. The result shows that an empty stored name counts as none.
        QTest::newRow("empty stored name") << id << "Ana" << QVariant(QString()) << none
                                           << QStringLiteral("Ana Evaluation 01234567");
        // A name of spaces counts as blank, and the undated form then uses the bare student id.
        // The dated form further down puts "Student " in front of it.
        QTest::newRow("blank name") << id << "   " << none << none << QStringLiteral("s-7 Evaluation 01234567");
        QTest::newRow("id of 8") << "abcdefgh" << "Ana" << none << none << QStringLiteral("Ana Evaluation abcdefgh");
        // Nine characters are cut to the first eight, giving abcdefgh, the same as the row before,
        // where the id already fits.
        QTest::newRow("id of 9") << "abcdefghi" << "Ana" << none << none << QStringLiteral("Ana Evaluation abcdefgh");
        QTest::newRow("dated id of 8") << "abcdefgh" << "Ana" << none << at9073
                                       << QStringLiteral("Ana") + dated + QStringLiteral("abcdefgh");
        QTest::newRow("dated blank name") << "abcdefghi" << "" << none << at9073
                                          << QStringLiteral("Student s-7") + dated + QStringLiteral("abcdefgh");
    }

    void submissionNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, studentName);
        QFETCH(QVariant, storedName);
        QFETCH(QVariant, startedAt);
        QFETCH(QString, name);

        // Built directly instead of through assessment(), because the rows need their own id and
        // student name.
        EvaluationSession session =
            EvaluationSession::initial(id, QStringLiteral("s-7"), 4, studentName, AppLanguage::en);
        // Inserts an extra only for a valid column, so that "key absent" and "key present but
        // empty" remain separate cases.
        if (storedName.isValid())
            session.infoExtras.insert(QStringLiteral("_kestrova_submission_name"), storedName.toString());
        if (startedAt.isValid())
            session.infoExtras.insert(QStringLiteral("_kestrova_started_at"), startedAt.toString());
        QCOMPARE(evaluationSubmissionName(session), name);
    }

    // Holds the whole name to 200 UTF-16 units by shortening the student name, never the tail,
    // since the date and id are what tell names apart.
    void datedNamesStayWithin200Units()
    {
        const QDateTime start(QDate(2026, 3, 5), QTime(9, 7, 3));
        // This tail is 44 units long, which leaves 200 - 44 = 156 units for the student name.
        const QString tail = QStringLiteral(" — Evaluation 05/03/2026 09:07:03 · 01234567");

        // 300 letters are cut to 156, and with the tail the result is exactly 200 units.
        const QString longName = datedEvaluationName(QStringLiteral("0123456789"), start, QStringLiteral("s-7"),
                                                     QString(300, QLatin1Char('n')));
        QCOMPARE(longName.size(), 200);
        QVERIFY(longName.endsWith(tail));

        // The cut falls between the halves of an emoji: both go.
        const qsizetype room = 200 - tail.size();
        // 155 letters put the emoji's first half at unit 156 and its second half just past the
        // cut.
        const QString split = QString(room - 1, QLatin1Char('n')) + QString::fromUtf8("😀") + QStringLiteral("tail");
        const QString splitName = datedEvaluationName(QStringLiteral("0123456789"), start, QStringLiteral("s-7"), split);
        // Keeping half the pair would give 200 units of malformed text. Dropping it leaves 155 +
        // 44 = 199.
        QCOMPARE(splitName.size(), 199);
        QCOMPARE(splitName, QString(room - 1, QLatin1Char('n')) + tail);

        // White space left at the cut goes too.
        const QString spaced = QString(room - 1, QLatin1Char('n')) + QStringLiteral("  more");
        // The cut at 156 keeps 155 letters and one of the two spaces. Without a trim after the
        // cut, that space would double the one that starts the tail.
        QCOMPARE(datedEvaluationName(QStringLiteral("0123456789"), start, QStringLiteral("s-7"), spaced),
                 QString(room - 1, QLatin1Char('n')) + tail);
    }

    void missingSyncFields()
    {
        EvaluationSession scientific = assessment(4);
        // The order of the list is part of the check. The extra parentheses around the list are
        // needed because the preprocessor would otherwise split the macro arguments at the commas
        // inside the braces.
        QCOMPARE(missingEvaluationSyncFields(scientific),
                 (QStringList{"one minute reading", "reading speed", "form perception", "sequence", "auditory",
                              "spacial relations"}));

        // On the basic skills path, reading speed is not reported although it is never set here,
        // so the required fields depend on the path.
        EvaluationSession basic = assessment(4);
        basic.path = EvaluationPath::basicSkills;
        basic.oneMinuteReadingScore = 20;
        // Zero is an entered score, not a missing one: sequence must disappear from the list.
        // Testing the value for truth instead of for presence would break this.
        basic.sequenceTotal = 0;
        QCOMPARE(missingEvaluationSyncFields(basic), (QStringList{"form perception", "auditory", "spacial relations"}));

        // Fills in all six fields from the first list, five of them with zero, so the same session
        // must now report nothing missing.
        scientific.oneMinuteReadingScore = 90;
        scientific.gradedReadingSpeed = 0;
        scientific.formPerceptionTotal = 0;
        scientific.sequenceTotal = 0;
        scientific.auditoryTotal = 0;
        scientific.spacialRelationsTotal = 0;
        QCOMPARE(missingEvaluationSyncFields(scientific), QStringList());
    }

    // Rows fix the order of the checks: first whether the server grade is usable, then a grade
    // mismatch, then the score ranges.
    void gradeAndScoreChecks_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QVariant>("serverGrade");
        QTest::addColumn<QVariantList>("totals"); // sequence, form perception, spatial, auditory
        QTest::addColumn<QVariant>("issue");

        const QVariant none;
        const QVariantList noTotals{none, none, none, none};
        QTest::newRow("server grade missing") << 4 << false << none << noTotals << QVariant(kNotConfirmed);
        // 13 is past the last accepted grade. All the totals are out of range as well, yet only
        // the grade message is expected, since there is no sound grade to take ranges from.
        QTest::newRow("server grade 13") << 4 << false << QVariant(13) << QVariantList{99, 99, 99, 99}
                                         << QVariant(kNotConfirmed);
        QTest::newRow("server grade -1 in Afrikaans") << 4 << true << QVariant(-1) << noTotals << QVariant(kNotConfirmedAf);
        // The sequence limit is 10 at Grade 3 and 24 at Grade 4, so the two grades disagree about
        // a score even before one is entered. Rows with 2 against 3 and 7 against 8 get past this
        // check.
        QTest::newRow("grade 3 against 4")
            << 3 << false << QVariant(4) << noTotals
            << QVariant(QStringLiteral("This assessment uses Grade 3, but the server uses Grade 4 for Zentaro. Sequence "
                                       "is out of 24 for that grade. Basic Skills does not change the school grade. "
                                       "Check the student’s school grade and assessment before sending. Your saved "
                                       "scores are unchanged."));
        // Grade 0 is written as R in messages, and a mismatch is reported in this direction too:
        // the limit falls from 24 to 10.
        QTest::newRow("grade 5 against R in Afrikaans")
            << 5 << true << QVariant(0) << noTotals
            << QVariant(QStringLiteral("Hierdie assessering gebruik Graad 5, maar die bediener gebruik Graad R vir "
                                       "Zentaro. Opeenvolging is uit 10 vir daardie graad. Basiese Vaardighede "
                                       "verander nie die skoolgraad nie. Gaan die student se skoolgraad en "
                                       "assessering na voordat jy stuur. Jou gestoorde tellings is onveranderd."));
        QTest::newRow("sequence 11 at Grade R")
            << 0 << false << QVariant(0) << QVariantList{11, none, none, none}
            << QVariant(QStringLiteral("Sequence: 11 is outside the range 0–10 for Grade R. This range applies to both "
                                       "assessment pathways. Check the original test and school grade. Your saved "
                                       "score is unchanged."));
        // The sequence total of 24 and auditory total of 36 sit exactly on their limits, so the
        // upper bound is inclusive.
        QTest::newRow("form perception 21 at 5 passes") << 5 << false << QVariant(5) << QVariantList{24, 21, 16, 36}
                                                        << none;
        // The same 21 that passes at Grade 5 fails here, because the limit at Grade 2 is 14.
        // Sequence 10 is on its own limit and must not be reported first.
        QTest::newRow("form perception 21 at 2 fails")
            << 2 << false << QVariant(2) << QVariantList{10, 21, 10, 36}
            << QVariant(QStringLiteral("Form perception: 21 is outside the range 0–14 for Grade 2. This range applies "
                                       "to both assessment pathways. Check the original test and school grade. Your "
                                       "saved score is unchanged."));
        // All four totals are wrong but one message comes back, for sequence. It names Grade 3,
        // the server's grade, not the assessment's Grade 2, and shows that negative totals are
        // rejected.
        QTest::newRow("sequence is checked first")
            << 2 << false << QVariant(3) << QVariantList{-1, 99, 99, 99}
            << QVariant(QStringLiteral("Sequence: -1 is outside the range 0–10 for Grade 3. This range applies to both "
                                       "assessment pathways. Check the original test and school grade. Your saved "
                                       "score is unchanged."));
        QTest::newRow("spatial relations in Afrikaans")
            << 7 << true << QVariant(8) << QVariantList{none, none, 17, none}
            << QVariant(QStringLiteral("Ruimtelike verhoudings: 17 is buite die reeks 0–16 vir Graad 8. Hierdie reeks "
                                       "geld vir albei assesseringspaaie. Gaan die oorspronklike toets en skoolgraad "
                                       "na. Jou gestoorde telling is onveranderd."));
        QTest::newRow("auditory over 36")
            << 12 << false << QVariant(12) << QVariantList{none, none, none, 37}
            << QVariant(QStringLiteral("Auditory: 37 is outside the range 0–36 for Grade 12. This range applies to both "
                                       "assessment pathways. Check the original test and school grade. Your saved "
                                       "score is unchanged."));
        // Totals that were not entered are skipped, not treated as zero or as errors; missing
        // scores are reported by a different function.
        QTest::newRow("nothing entered") << 1 << false << QVariant(1) << noTotals << none;
    }

    void gradeAndScoreChecks()
    {
        QFETCH(int, grade);
        QFETCH(bool, afrikaans);
        QFETCH(QVariant, serverGrade);
        QFETCH(QVariantList, totals);
        QFETCH(QVariant, issue);

        // Here the language comes from the session itself, unlike the message and label functions
        // above, which take a flag.
        EvaluationSession session = assessment(grade, afrikaans ? AppLanguage::af : AppLanguage::en);
        // An invalid variant becomes an empty optional, while a real 0 is kept, which matters for
        // Grade R. The lambda serves the totals and the server grade alike.
        const auto total = [](const QVariant &value) {
            return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
        };
        // The indexes follow the order given at the totals column. Rows must supply four entries,
        // since at() asserts on an index out of range.
        session.sequenceTotal = total(totals.at(0));
        session.formPerceptionTotal = total(totals.at(1));
        session.spacialRelationsTotal = total(totals.at(2));
        session.auditoryTotal = total(totals.at(3));
        QCOMPARE(messageOf(evaluationGradeOrScoreIssue(session, total(serverGrade))), issue);
    }

    // The limit is 10 characters counted as code points, and control characters are refused. Rows
    // sit on both sides of the limit.
    void observationValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("error");

        const QVariant none;
        const QVariant tooLong(QStringLiteral("Use at most 10 characters."));
        const QVariant multiLine(QStringLiteral("Use a single line of text."));
        // Ten emoji are 20 UTF-16 units, so a check based on size() would wrongly reject this row.
        QTest::newRow("ten emoji") << repeatedCodePoint(U'\U0001F600', 10) << none;
        QTest::newRow("eleven emoji") << repeatedCodePoint(U'\U0001F600', 11) << tooLong;
        QTest::newRow("ten letters") << QStringLiteral("abcdefghij") << none;
        QTest::newRow("eleven letters") << QStringLiteral("abcdefghijk") << tooLong;
        QTest::newRow("trimmed first") << QStringLiteral(" good ") << none;
        QTest::newRow("line feed") << QStringLiteral("good\nx") << multiLine;
        QTest::newRow("tab") << QStringLiteral("a\tb") << multiLine;
        // Code 0x7F lies above the printable ASCII range, so a test for values below a space alone
        // would miss it. It is joined on as a QChar because in a literal \x7Fb would take the b as
        // another hex digit.
        QTest::newRow("delete") << QStringLiteral("a") + QChar(0x7F) + QStringLiteral("b") << multiLine;
        // 13 characters including a line feed break both rules; the length message is the one
        // expected, so length is tested first.
        QTest::newRow("long beats control") << QStringLiteral("a\nbcdefghijkl") << tooLong;
        // Eleven high halves with no partner count as eleven characters. Assuming that each one
        // starts a pair would count about half as many and let the text through.
        QTest::newRow("lone surrogates count one each")
            << QString(11, QChar(0xD800)) << tooLong;
        QTest::newRow("ten lone surrogates") << QString(10, QChar(0xDC00)) << none;
        // Empty text is accepted here, so this check does not make an observation compulsory.
        QTest::newRow("empty") << QString() << none;
    }

    void observationValues()
    {
        QFETCH(QString, value);
        QFETCH(QVariant, error);

        QCOMPARE(messageOf(evaluationObservationError(value)), error);
    }
};

// The .moc include below has to follow the class: Q_OBJECT is used in a .cpp file, so the
// generated meta-object code is compiled as part of this same file and needs the full class
// definition.
KESTROVA_GUILESS_TEST_MAIN(EvaluationMessagesTest)
#include "evaluation_messages_test.moc"
