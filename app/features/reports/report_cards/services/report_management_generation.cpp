// Generating and submitting report cards.

#include "features/reports/report_cards/services/report_management_service.h"

#include "core/app_exception.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"
#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_submission.h"
#include "features/reports/report_cards/services/zentaro_report_service.h"
#include "core/utils/json_read.h"

#include <QJsonValue>

#include <cmath>
#include <exception>

namespace {

// These two keys are written by both generate and submit, so a card records its chosen evaluation
// under the same names whichever path saved it.
const QString kSelectedEvaluation = QStringLiteral("selected_evaluation");
const QString kEvaluationName = QStringLiteral("evaluation_name");
// The three current-value keys serve both ways: the entered fields are looked up under them, and
// the printed values are stored under them in the review fields.
const QString kCurrentWpm = QStringLiteral("current_wpm");
const QString kCurrentComprehension = QStringLiteral("current_comprehension");
const QString kCurrentLevel = QStringLiteral("current_level");
const QString kLessonResultsUnavailable = QStringLiteral("Lesson results are unavailable. Retry before generating.");

// The common shape of the three builders' results, so that filing and uploading need not know
// which report type was made.
struct GeneratedDocument
{
    QString fileName;
    QByteArray bytes;
};

// A key that is absent and one that holds only blanks count alike as not entered.
bool hasEntry(const QMap<QString, QString> &fields, const QString &key)
{
    return !fields.value(key).trimmed().isEmpty();
}

// An absent value stays absent instead of becoming 0, so a report can tell "not known" from a real
// zero.
std::optional<int> asInt(const std::optional<qint64> &value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// Either action sends an evaluation report down the branch of submit that records it on a card
// without building a PDF. Other actions go on to the rebuild test.
bool isEvaluationSubmit(const QString &action)
{
    return action == ReportSubmission::kSubmit || action == ReportSubmission::kSubmitMarkReady;
}

// The assessment prints the values staff typed where they typed one, else the learner's values
// from the lesson results; the review fields record what was printed.
EvaluationSession withCurrentValues(EvaluationSession assessment, const QMap<QString, QString> &fields,
                                    const ReadingReportProgress &progress, QMap<QString, QString> &review)
{
    // With nothing typed, the value from the lesson results replaces whatever the assessment held,
    // even when the results have none. The field then ends up empty rather than showing an older
    // figure.
    if (!hasEntry(fields, kCurrentWpm))
        assessment.infoCurrentReadingSpeed = asInt(progress.currentReadingSpeed);
    if (!hasEntry(fields, kCurrentComprehension))
        assessment.infoCurrentComprehension = progress.currentComprehension
                                                  ? std::optional<double>(static_cast<double>(*progress.currentComprehension))
                                                  : std::nullopt;
    // The online level wins over the current level when both are known.
    if (!hasEntry(fields, kCurrentLevel))
        assessment.infoCurrentLevel = asInt(progress.onlineLevel ? progress.onlineLevel : progress.currentLevel);

    // Review fields are filled from the assessment after the replacements above, so the card and
    // the printed page agree. A missing value is stored as an empty string.
    review.insert(kCurrentWpm, assessment.infoCurrentReadingSpeed ? QString::number(*assessment.infoCurrentReadingSpeed)
                                                                  : QString());
    // std::round rounds halves away from zero.
    review.insert(kCurrentComprehension,
                  assessment.infoCurrentComprehension
                      ? QString::number(static_cast<qint64>(std::round(*assessment.infoCurrentComprehension)))
                      : QString());
    // Classes follow another rule: the assessment's own count is used if it has one, else the
    // number of completed lessons, so this entry is not left blank.
    review.insert(kCurrentLevel, assessment.infoCurrentLevel ? QString::number(*assessment.infoCurrentLevel) : QString());
    review.insert(QStringLiteral("classes"), assessment.infoNoClasses ? QString::number(*assessment.infoNoClasses)
                                                                      : QString::number(progress.completedLessons));
    return assessment;
}

// Must be called from inside a catch block, because it picks up the exception being handled. Being
// marked noreturn, it also lets generate end in a catch block without a co_return.
[[noreturn]] void failAt(const QString &stage)
{
    throw reportFailure(std::current_exception(), stage);
}

} // namespace

QCoro::Task<ReportCardRecord> ReportManagementService::generate(ReportCheck check,
                                                                std::optional<ReportCardRecord> existing,
                                                                QMap<QString, QString> fields,
                                                                std::optional<ReportSource> source,
                                                                ReportStudent student, std::optional<QString> term,
                                                                QString title, ManagedReportType type,
                                                                std::optional<qint64> year) const
{
    // The coroutine may resume after the service has been destroyed, so members are reached
    // through this copy and not through `this`.
    const std::shared_ptr<const ReportManagementService> self = keepAlive();
    check();
    // This runs before the first try block, so a problem leaves as a plain StateError without a
    // stage. The later dereferences of the source, its evaluation and its assessment all rely on
    // this test having passed.
    if (const std::optional<QString> problem = generationProblem(type, source))
        throw StateError(*problem);
    const ReportSource chosen = *source;
    // Set only when the source is an evaluation. From here on it decides how a matching card is
    // recognised and which source id a new card receives.
    const std::optional<QString> evaluationSlug =
        chosen.evaluation ? std::optional<QString>(chosen.evaluation->evaluationSlug) : std::nullopt;
    const std::optional<int> printedYear = asInt(year);

    // Starts as a copy of the entered fields; the reading branch also writes the printed current
    // values into it. It must therefore be complete before the card is saved below.
    QMap<QString, QString> review = fields;
    if (evaluationSlug) {
        review.insert(kSelectedEvaluation, *evaluationSlug);
        review.insert(kEvaluationName, chosen.evaluationName);
    }

    GeneratedDocument document;
    try {
        // Each case only fills `document`. Nothing is written to the repository until the PDF
        // exists, so a failed build leaves no card behind.
        switch (type) {
        case ManagedReportType::evaluation: {
            const EvaluationReportBinaryResult file =
                co_await self->m_zentaroReports->fetchEvaluationPdf(*evaluationSlug, reportTypeText(type));
            document = GeneratedDocument{file.fileName, file.bytes};
            break;
        }
        case ManagedReportType::reading: {
            const EvaluationSession entered = applyReportFields(*chosen.assessment, fields);
            const ReadingProgressSection progress = co_await self->readingProgress(student);
            check();
            // Only the failure of both the local rows and the refresh stops the report; if one of
            // them worked, its rows are used. The error is thrown inside the try, so it is
            // reported under the generate stage.
            if (progress.localFailed && progress.refreshFailed)
                throw StateError(kLessonResultsUnavailable);
            ReadingReportInput input;
            input.centreName = student.centreName.value_or(QString());
            if (evaluationSlug) {
                input.learningPathLabel = QStringLiteral("Zentaro evaluation");
                input.lastUpdateLabel = QStringLiteral("Not supplied by Zentaro");
            }
            input.progress = progress.value;
            // Besides returning the assessment to print, this call changes `review`, so it has to
            // come before the save.
            input.assessment = withCurrentValues(entered, fields, progress.value, review);
            input.avatar = student.avatar;
            input.birthDate = student.birthDate;
            input.grade = student.grade;
            input.studentId = student.key;
            input.studentName = student.name;
            input.term = term;
            input.title = title;
            input.year = printedYear;
            const KestrovaReadingReportService builder;
            const GeneratedKestrovaReadingReport report = co_await builder.build(std::move(input), false);
            document = GeneratedDocument{report.fileName, report.bytes};
            break;
        }
        case ManagedReportType::skills: {
            const EvaluationSession entered = applyReportFields(*chosen.assessment, fields);
            const KestrovaReadingSkillsTestService builder;
            const GeneratedKestrovaReadingSkillsTest report = co_await builder.build(
                student.centreName, skillsTestOverrides(chosen), entered, student.avatar, student.name, term, title,
                printedYear);
            document = GeneratedDocument{report.fileName, report.bytes};
            break;
        }
        }
        // Asked again after the long wait and before the first write, so an operation that is no
        // longer wanted stops without touching a card.
        check();
    } catch (...) {
        failAt(kStageGenerate);
    }

    // A card is reused only if both its type and its source agree. A reading card made from
    // session A, for example, is left alone when the source is session B, and a new draft is
    // created.
    const bool matches = existing && existing->reportType == reportTypeText(type)
                         && (evaluationSlug ? existing->sourceEvaluationSlug == evaluationSlug
                                            : existing->sourceSessionId == std::optional<QString>(chosen.assessment->id));
    ReportCardRecord card;
    // Chosen before the try block so that the catch block names the step that was really
    // attempted.
    const QString fileStage = matches ? kStageSave : kStageCreate;
    try {
        if (matches) {
            card = co_await self->m_repository->update(existing->id, student.key, review, std::nullopt, term, title,
                                                       std::nullopt, year);
        } else {
            // A new card gets either the evaluation slug or the session id, never both; the match
            // test above compares the same one later.
            const std::optional<QString> sessionId =
                evaluationSlug ? std::nullopt : std::optional<QString>(chosen.assessment->id);
            card = co_await self->m_repository->create(
                reportTypeText(type), review,
                type == ManagedReportType::evaluation ? QStringLiteral("zentaro_generate")
                                                      : QStringLiteral("kestrova_generate"),
                evaluationSlug, student.name, student.key, term, title, year, document.fileName, sessionId);
        }
        // The card is already stored at this point, so a stop here prevents the upload but does
        // not take the card back.
        check();
    } catch (...) {
        failAt(fileStage);
    }

    // The upload needs the id of the saved card, so it comes last. The record returned is the one
    // from the upload, not the earlier `card`.
    try {
        ReportCardRecord uploaded =
            co_await self->m_repository->uploadPdf(document.bytes, document.fileName, card.id, student.key);
        co_return uploaded;
    } catch (...) {
        failAt(kStageUpload);
    }
}

QCoro::Task<ReportCardRecord> ReportManagementService::submit(ReportSubmission submission, ReportCheck check) const
{
    const std::shared_ptr<const ReportManagementService> self = keepAlive();
    check();
    // These references stay valid across the waits because `submission` is taken by value and
    // lives in the coroutine's own frame.
    const ReportSource &source = submission.source;
    const std::optional<ReportCardRecord> &existing = submission.existing;
    const ReportStudent &student = submission.student;
    // Guards the later reads through `source.evaluation` in the branch for evaluation submits.
    if (submission.type == ManagedReportType::evaluation && !source.evaluation)
        throw StateError(QStringLiteral("Evaluation Reports must come from Zentaro."));
    // Ownership is tested before any request, so another learner's card is neither updated nor
    // approved.
    if (existing && !student.owns(*existing))
        throw StateError(kNotThisStudent);

    // This branch only records the evaluation on a card and returns. It builds and uploads no PDF
    // and does not reach the approval step.
    if (submission.type == ManagedReportType::evaluation && isEvaluationSubmit(submission.action)) {
        if (!source.synced)
            throw StateError(QStringLiteral("Select a synced Zentaro evaluation."));
        // Begins with the card's stored review fields so that its other entries survive; the
        // entered fields of the submission are not used here.
        QMap<QString, QString> review = existing ? existing->reviewFields : QMap<QString, QString>();
        review.insert(kSelectedEvaluation, source.evaluation->evaluationSlug);
        review.insert(kEvaluationName, source.evaluationName);
        ReportCardRecord card;
        // The existing card is updated only when it is an evaluation report of this same source.
        // Otherwise a new card is created and the existing one stays as it is.
        if (existing && existing->reportType == reportTypeText(ManagedReportType::evaluation)
            && reportSourceKey(*existing) == source.key()) {
            card = co_await self->m_repository->update(existing->id, student.key, review, std::nullopt,
                                                       submission.term, submission.title, std::nullopt, submission.year);
        } else {
            card = co_await self->m_repository->create(reportTypeText(ManagedReportType::evaluation), review,
                                                       QStringLiteral("zentaro_generate"),
                                                       source.evaluation->evaluationSlug, student.name, student.key,
                                                       submission.term, submission.title, submission.year);
        }
        check();
        co_return card;
    }

    // The order matters: `!existing` is tested before the card is read. A card with a current file
    // is still rebuilt if its type or source differs, for example when a skills card is submitted
    // as a reading report.
    const bool rebuild = submission.rebuildPdf || !existing || !existing->hasCurrentFile()
                         || existing->reportType != reportTypeText(submission.type)
                         || reportSourceKey(*existing) != source.key();
    // The card is taken over unchanged only when `rebuild` is false, which implies that `existing`
    // holds a value.
    ReportCardRecord card = rebuild ? co_await self->generate(check, existing, submission.fields, source, student,
                                                              submission.term, submission.title, submission.type,
                                                              submission.year)
                                    : *existing;
    check();
    // Tests the card that came back from generate, or the reused one. A card already approved is
    // not sent again, and an evaluation report is left unapproved here.
    if (submission.type != ManagedReportType::evaluation && !card.isApproved())
        card = co_await self->m_repository->reviewAction(student.key, card, true);
    check();
    co_return card;
}
