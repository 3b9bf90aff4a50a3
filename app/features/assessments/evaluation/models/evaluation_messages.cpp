/*
 * Turns failure codes, sync states and the contents of a session into the texts staff read, and
 * checks a session's results against what Zentaro accepts. The functions keep no state: each works
 * from its arguments, and where several answers could apply, the first test that matches decides.
 * The submission name falls back from a stored name to a dated one and then to a plain one, the
 * last two ending in the same short id. The grade and score check takes its limits from the
 * section engines, so they follow the scoring layouts.
 */
#include "features/assessments/evaluation/models/evaluation_messages.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <algorithm>
#include <numeric>

namespace {
QString inLanguage(bool af, const QString &english, const QString &afrikaans)
{
    return af ? afrikaans : english;
}

// Counts UTF-16 units; an id of eight or fewer comes back whole.
QString shortEvaluationId(const QString &id)
{
    return id.left(8);
}

// A name made only of spaces counts as missing, and the id then stands in with "Student " before
// it. The prefix is the same in both languages.
QString learnerPart(const QString &studentId, const QString &studentName)
{
    const QString name = studentName.trimmed();
    return name.isEmpty() ? QStringLiteral("Student ") + studentId : name;
}

// Grade 0 is shown as "R", other grades as their number.
QString gradeLabel(int grade)
{
    return grade == 0 ? QStringLiteral("R") : QString::number(grade);
}

// An empty list adds up to 0, which would leave 0 as the only total in range.
int maximumOf(const QList<int> &maxes)
{
    return std::accumulate(maxes.cbegin(), maxes.cend(), 0);
}

// One row of the score check below. An empty total means nothing was entered and is passed over.
// The labels are read as Latin-1, so they have to stay plain ASCII or Latin-1 literals.
struct RangeCheck
{
    const char *english;
    const char *afrikaans;
    std::optional<int> total;
    int maximum;
};

// "_kestrova_started_at" as ISO-8601, with or without fractions of a second and a zone.
std::optional<QDateTime> parsedStart(const QString &text)
{
    // The zone in the text sets the time spec of the result: none gives local time, "Z" gives UTC
    // and an offset is kept as an offset. datedEvaluationName relies on this to choose how the
    // time is shown.
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}
} // namespace

// The order of the tests decides the text. Statuses 401, 403 and 404 come before any error code,
// so a 403 whose code contains "CONFLICT" still gives the access message. An empty status equals
// none of the numbers it is compared with and simply falls through to the code tests.
QString evaluationActionMessage(std::optional<int> status, std::optional<QString> code, bool af)
{
    // A missing code becomes an empty text, which contains none of the words below. The word
    // search is case-sensitive and matches anywhere in the code: "REPORT_STALE" counts as "STALE",
    // "report_stale" does not.
    const QString errorCode = code.value_or(QString());
    const auto codeHas = [&errorCode](const char *word) { return errorCode.contains(QLatin1String(word)); };

    if (status == 401)
        return inLanguage(af, QStringLiteral("Sign in again, then reopen this evaluation to continue."),
                          QStringLiteral("Meld weer aan en maak hierdie evaluasie weer oop om voort te gaan."));
    if (status == 403)
        return inLanguage(af,
                          QStringLiteral("This account cannot change this student’s evaluation. Open the correct "
                                         "centre or ask your centre administrator for access."),
                          QStringLiteral("Hierdie rekening kan nie die student se evaluasie verander nie. Maak die "
                                         "regte sentrum oop of vra jou sentrumadministrateur vir toegang."));
    if (status == 404)
        return inLanguage(af,
                          QStringLiteral("We could not find this student or evaluation in Zentaro. Return to the "
                                         "student’s evaluation list and refresh before continuing."),
                          QStringLiteral("Ons kon nie hierdie student of evaluasie in Zentaro vind nie. Keer terug na "
                                         "die student se evaluasielys en verfris voordat jy voortgaan."));
    // This code is compared whole, unlike the word searches that follow.
    if (code && *code == QLatin1String("ASSESSMENT_HISTORY_RETAINED"))
        return inLanguage(af,
                          QStringLiteral("These results are already linked to a different Zentaro evaluation. Open "
                                         "that linked report to edit it."),
                          QStringLiteral("Hierdie resultate is reeds aan ’n ander Zentaro-evaluasie gekoppel. Maak "
                                         "die gekoppelde verslag oop om dit te wysig."));
    // Has to stay above the 409 test: a 409 with "STALE" in its code asks staff to open the latest
    // preview, while a 409 without a known word gets the unconfirmed-save text.
    if (codeHas("STALE") || codeHas("SUPERSEDED") || codeHas("CONFLICT"))
        return inLanguage(af,
                          QStringLiteral("The report changed while you were reviewing it. Open the latest preview "
                                         "and check the results before confirming again."),
                          QStringLiteral("Die verslag het verander terwyl jy dit nagegaan het. Maak die jongste "
                                         "voorskou oop en gaan die resultate na voordat jy weer bevestig."));
    if (codeHas("BUSY"))
        return inLanguage(af,
                          QStringLiteral("This evaluation is already being sent. Wait a moment, then reopen it to "
                                         "check its status."),
                          QStringLiteral("Hierdie evaluasie word reeds gestuur. Wag ’n oomblik en maak dit weer oop "
                                         "om die status na te gaan."));
    // Catches the 409 answers no earlier test explained, and the codes that leave the outcome
    // open. The save may have gone through, hence the advice to look before sending again.
    if (status == 409 || codeHas("UNCONFIRMED") || codeHas("UNKNOWN"))
        return inLanguage(
            af,
            QStringLiteral("Zentaro has not confirmed this save. Check the student’s Zentaro evaluations before "
                           "sending again. To use these results in an existing report, choose that report and "
                           "review the update. Do not create another copy to retry."),
            QStringLiteral("Zentaro het nie hierdie stoor bevestig nie. Gaan die student se Zentaro-evaluasies na "
                           "voordat jy weer stuur. Kies ’n bestaande verslag en gaan die bywerking na om hierdie "
                           "resultate daarin te gebruik. Moenie nog ’n kopie skep om weer te probeer nie."));
    if (status == 400 || status == 422 || codeHas("FIELDS"))
        return inLanguage(af,
                          QStringLiteral("Some details need attention. Check the required scores and the "
                                         "highlighted fields, then try again."),
                          QStringLiteral("Sommige besonderhede moet nagegaan word. Gaan die vereiste tellings en "
                                         "gemerkte velde na en probeer weer."));
    // The missing status is tested first, so the dereference is only reached when there is one. A
    // 418 without a known word ends here, and 500 and above go on to the last text. A 503 whose
    // code contains "BUSY" never gets this far.
    if (!status || *status < 500)
        return inLanguage(af,
                          QStringLiteral("We could not finish this step. Check your internet connection. Keep this "
                                         "screen open if you have unsaved changes, then try again."),
                          QStringLiteral("Ons kon nie hierdie stap voltooi nie. Gaan jou internetverbinding na. Hou "
                                         "hierdie skerm oop as jy ongestoorde veranderinge het en probeer weer."));
    return inLanguage(af,
                      QStringLiteral("Zentaro is unavailable at the moment. Keep any unsaved entries open. When it "
                                     "is available, check the current report before making more changes."),
                      QStringLiteral("Zentaro is tans nie beskikbaar nie. Hou enige ongestoorde inskrywings oop. "
                                     "Wanneer dit beskikbaar is, gaan die huidige verslag na voordat jy nog "
                                     "veranderinge maak."));
}

QString evaluationStorageLabel(const QString &syncStatus, bool af)
{
    if (syncStatus == QLatin1String("synced"))
        return inLanguage(af, QStringLiteral("Saved in Zentaro"), QStringLiteral("In Zentaro gestoor"));
    if (syncStatus == QLatin1String("syncing"))
        return inLanguage(af, QStringLiteral("Sending to Zentaro"), QStringLiteral("Word na Zentaro gestuur"));
    if (syncStatus == QLatin1String("failed"))
        return inLanguage(af, QStringLiteral("Saved here · check Zentaro"), QStringLiteral("Hier gestoor · gaan Zentaro na"));
    // Any other status, an empty or unknown one included, reads as saved on the device.
    return inLanguage(af, QStringLiteral("Saved on this device"), QStringLiteral("Op hierdie toestel gestoor"));
}

// The stored name goes first and is returned unchanged, so a later change to the learner's name
// does not alter it. An empty stored name counts as none.
QString evaluationSubmissionName(const EvaluationSession &session)
{
    const QString stored = session.infoExtras.value(QStringLiteral("_kestrova_submission_name"));
    if (!stored.isEmpty())
        return stored;
    const auto startedAt = session.infoExtras.constFind(QStringLiteral("_kestrova_started_at"));
    if (startedAt != session.infoExtras.cend()) {
        // A start time that cannot be parsed is not an error: control goes on to the plain name
        // below.
        if (const std::optional<QDateTime> start = parsedStart(*startedAt))
            return datedEvaluationName(session.id, *start, session.studentId, session.studentName);
    }
    // Without a name the bare student id is used here, with no "Student " before it as in the
    // dated form.
    const QString name = session.studentName.trimmed();
    return (name.isEmpty() ? session.studentId : name) + QStringLiteral(" Evaluation ") + shortEvaluationId(session.id);
}

QString datedEvaluationName(const QString &id, const QDateTime &start, const QString &studentId,
                            const QString &studentName)
{
    // The limit holds for the whole name, but only the learner part is shortened, so date, time
    // and short id survive. With a four-digit year and an eight-character id the tail takes 44
    // units, which leaves 156 for the learner.
    constexpr qsizetype maximumLength = 200;
    // A time with an offset is converted before it is split into date and time: 01:00 at +02:00
    // becomes 23:00 of the day before.
    const QDateTime shown = start.timeSpec() == Qt::LocalTime ? start : start.toUTC();
    const QString tail = QStringLiteral(" — Evaluation ") + shown.date().toString(QStringLiteral("dd/MM/yyyy"))
                         + QLatin1Char(' ') + shown.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" · ")
                         + shortEvaluationId(id);

    QString learner = learnerPart(studentId, studentName);
    const qsizetype room = std::max<qsizetype>(0, maximumLength - tail.size());
    if (learner.size() > room) {
        learner.truncate(room);
        // The cut counts UTF-16 units and can fall inside a surrogate pair. The half left behind
        // would be invalid text, so it is dropped too.
        if (!learner.isEmpty() && learner.back().isHighSurrogate())
            learner.chop(1);
    }
    // Runs after the surrogate step, since dropping that half can expose a space. The tail starts
    // with its own space, so one left here would show as two.
    while (!learner.isEmpty() && learner.back().isSpace())
        learner.chop(1);
    return learner + tail;
}

// Tests only whether results are present; the ranges of four of the totals are checked in
// evaluationGradeOrScoreIssue. Reading speed is not asked for on the basic skills path. An empty
// list means nothing is lacking.
QStringList missingEvaluationSyncFields(const EvaluationSession &session)
{
    QStringList missing;
    if (!session.oneMinuteReadingScore)
        missing.append(QStringLiteral("one minute reading"));
    if (session.path != EvaluationPath::basicSkills && !session.gradedReadingSpeed)
        missing.append(QStringLiteral("reading speed"));
    if (!session.formPerceptionTotal)
        missing.append(QStringLiteral("form perception"));
    if (!session.sequenceTotal)
        missing.append(QStringLiteral("sequence"));
    if (!session.auditoryTotal)
        missing.append(QStringLiteral("auditory"));
    if (!session.spacialRelationsTotal)
        missing.append(QStringLiteral("spacial relations"));
    return missing;
}

// Works in three steps, each relying on the one before: the server's grade must be known, its band
// must match the assessment's, and only then are totals held against its maxima. Only the first
// issue found is returned, so another may appear once that one is solved.
std::optional<QString> evaluationGradeOrScoreIssue(const EvaluationSession &session, std::optional<int> serverGrade)
{
    const bool af = session.language == AppLanguage::af;
    // The accepted grades are 0 to 12, with 0 for grade R. The empty case is tested first, which
    // keeps the dereferences valid here and below.
    if (!serverGrade || *serverGrade < 0 || *serverGrade > 12)
        return inLanguage(af,
                          QStringLiteral("The student’s school grade could not be confirmed for Zentaro. Check the "
                                         "school grade on the student profile and refresh the Zentaro check. Your "
                                         "assessment stays saved."),
                          QStringLiteral("Die student se skoolgraad kon nie vir Zentaro bevestig word nie. Gaan die "
                                         "skoolgraad op die studentprofiel na en verfris die Zentaro-kontrole. Jou "
                                         "assessering bly gestoor."));

    const int grade = *serverGrade;
    const QString ownGrade = gradeLabel(session.grade);
    const QString shownGrade = gradeLabel(grade);
    // The section maxima of a grade are those of its scoring layouts.
    const int sequenceMaximum = maximumOf(SequenceEngine::chartMaxes(grade));
    // Only the band has to agree, not the grade itself. Two different grades of the same band
    // pass, and the totals are then measured against the server's grade rather than the session's.
    if (isYoungerEvaluationGrade(session.grade) != isYoungerEvaluationGrade(grade)) {
        const QString maximum = QString::number(sequenceMaximum);
        if (af)
            return QStringLiteral("Hierdie assessering gebruik Graad ") + ownGrade
                   + QStringLiteral(", maar die bediener gebruik Graad ") + shownGrade
                   + QStringLiteral(" vir Zentaro. Opeenvolging is uit ") + maximum
                   + QStringLiteral(" vir daardie graad. Basiese Vaardighede verander nie die skoolgraad nie. Gaan "
                                    "die student se skoolgraad en assessering na voordat jy stuur. Jou gestoorde "
                                    "tellings is onveranderd.");
        return QStringLiteral("This assessment uses Grade ") + ownGrade + QStringLiteral(", but the server uses Grade ")
               + shownGrade + QStringLiteral(" for Zentaro. Sequence is out of ") + maximum
               + QStringLiteral(" for that grade. Basic Skills does not change the school grade. Check the student’s "
                                "school grade and assessment before sending. Your saved scores are unchanged.");
    }

    // The order of the rows decides which total is reported when several are out of range. The
    // auditory maximum takes no grade, while the other three depend on it.
    const RangeCheck checks[] = {
        {"Sequence", "Opeenvolging", session.sequenceTotal, sequenceMaximum},
        {"Form perception", "Vormpersepsie", session.formPerceptionTotal,
         maximumOf(FormPerceptionEngine::chartMaxes(grade))},
        {"Spatial relations", "Ruimtelike verhoudings", session.spacialRelationsTotal,
         maximumOf(SpacialRelationsEngine::chartMaxes(grade))},
        {"Auditory", "Ouditief", session.auditoryTotal, maximumOf(AuditoryEngine::stepMaxes())},
    };
    for (const RangeCheck &check : checks) {
        // Both ends of the range are allowed: with a maximum of 20, the totals 0 and 20 pass while
        // -1 and 21 are reported. A missing total is skipped here because
        // missingEvaluationSyncFields lists it.
        if (!check.total || (*check.total >= 0 && *check.total <= check.maximum))
            continue;
        const QString total = QString::number(*check.total);
        const QString maximum = QString::number(check.maximum);
        if (af)
            return QString(QLatin1String(check.afrikaans)) + QStringLiteral(": ") + total
                   + QStringLiteral(" is buite die reeks 0–") + maximum + QStringLiteral(" vir Graad ") + shownGrade
                   + QStringLiteral(". Hierdie reeks geld vir albei assesseringspaaie. Gaan die oorspronklike toets en "
                                    "skoolgraad na. Jou gestoorde telling is onveranderd.");
        return QString(QLatin1String(check.english)) + QStringLiteral(": ") + total
               + QStringLiteral(" is outside the range 0–") + maximum + QStringLiteral(" for Grade ") + shownGrade
               + QStringLiteral(". This range applies to both assessment pathways. Check the original test and school "
                                "grade. Your saved score is unchanged.");
    }
    return std::nullopt;
}

// Length is tested before control characters, so a text that breaks both rules gets the length
// message. An empty text or one of spaces passes.
std::optional<QString> evaluationObservationError(const QString &value)
{
    const QString trimmed = value.trimmed();
    qsizetype codePoints = 0;
    // Ten emoji of one surrogate pair each take 20 units but count as 10 and pass. The bounds test
    // stands before the look at the next unit, so a high surrogate at the very end is not read
    // past.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        // A surrogate pair is one code point; a lone surrogate counts as one on its own.
        if (trimmed.at(i).isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate())
            ++i;
        ++codePoints;
    }
    if (codePoints > 10)
        return QStringLiteral("Use at most 10 characters.");
    // Rejects line breaks, tabs and other control characters inside the text. Those at the ends
    // are already trimmed away: "ab" followed by a line break passes, a break between the letters
    // does not.
    for (QChar c : trimmed) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            return QStringLiteral("Use a single line of text.");
    }
    return std::nullopt;
}
