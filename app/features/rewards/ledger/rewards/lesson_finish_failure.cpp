/*
 * Turns the exception that stopped a lesson finish, and the stage it stopped in, into one sentence
 * with a support code. classifyFinishFailure() rethrows the exception to sort it by type and
 * yields either a complete text or a broad kind. lessonFinishFailure() prefers the complete text,
 * and otherwise builds the sentence from the kind and the stage table.
 */
#include "features/rewards/ledger/rewards/lesson_finish_failure.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"
#include "platform/http_types.h"

#include <array>
#include <utility>

namespace {

// The name ends up in support codes and the phrase completes "Lesson submission stopped while
// ...". Changing a name therefore changes the codes learners report.
struct FinishStageText
{
    const char *name;
    const char *phrase;
};

// Rows are found by position, so their order must follow the numeric values of LessonFinishStage:
// sync is 4 and must stay the fifth row.
constexpr std::array<FinishStageText, 6> kFinishStageTexts{{
    {"progress", "saving progress"},
    {"account", "checking the learner account"},
    {"rewards", "checking reward evidence"},
    {"results", "saving results"},
    {"sync", "queuing the result for sync"},
    {"summary", "opening the result summary"},
}};

const FinishStageText &finishStageText(LessonFinishStage stage)
{
    // The cast makes a negative value very large, so anything out of range, such as -1 or 9, falls
    // to the last row instead of reading past the array.
    const auto index = static_cast<std::size_t>(stage);
    return kFinishStageTexts[index < kFinishStageTexts.size() ? index : kFinishStageTexts.size() - 1];
}

// The reward journal's broken rules; the texts carry no stage because the fault is the same
// wherever it surfaces.
QString ruleViolationText(RewardJournalError::Rule rule)
{
    switch (rule) {
    case RewardJournalError::Rule::evidenceMissing:
        return QStringLiteral("The activities are marked finished, but some original reward answers are missing. Keep "
                              "this lesson and contact support. No reward has been confirmed. "
                              "(LESSON_REWARD_EVIDENCE_MISSING)");
    case RewardJournalError::Rule::sessionMissing:
    case RewardJournalError::Rule::lessonNotSaved:
        return QStringLiteral("The saved reward session is unavailable. Keep this lesson and contact support. "
                              "(LESSON_REWARD_SESSION_MISSING)");
    case RewardJournalError::Rule::completionChanged:
        return QStringLiteral("The saved reward claim contains a different activity selection. Keep this lesson and "
                              "contact support. (LESSON_REWARD_CONFLICT)");
    }
    // Reached only for a value that matches no case. The empty text makes lessonFinishFailure()
    // fall back to the sentence for the stage.
    return {};
}

bool isHttpTimeout(HttpErrorKind kind)
{
    return kind == HttpErrorKind::connectionTimeout || kind == HttpErrorKind::sendTimeout
        || kind == HttpErrorKind::receiveTimeout;
}

enum class FinishFailureKind { other, storage, timeout };

// Fills ruleText only for an account change or a broken journal rule. The kind returned with it is
// then "other", so the caller has to look at the text first.
FinishFailureKind classifyFinishFailure(const std::exception_ptr &error, QString &ruleText)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so a missing error is sorted out
    // before the try.
    if (!error)
        return FinishFailureKind::other;
    try {
        std::rethrow_exception(error);
    } catch (const SessionChangedError &) {
        ruleText = QStringLiteral("The signed-in account changed during submission. Return to the original account "
                                  "before retrying. (LESSON_ACCOUNT_CHANGED)");
    } catch (const RewardJournalError &e) {
        ruleText = ruleViolationText(e.rule());
    } catch (const SqliteException &) {
        return FinishFailureKind::storage;
    } catch (const DatabaseOpenException &) {
        return FinishFailureKind::storage;
    } catch (const TimeoutException &) {
        return FinishFailureKind::timeout;
    } catch (const HttpException &e) {
        // An HTTP failure that is not a timeout leaves the handler and ends as "other" below.
        if (isHttpTimeout(e.kind()))
            return FinishFailureKind::timeout;
    } catch (...) {
    }
    return FinishFailureKind::other;
}

} // namespace

QString lessonFinishStageName(LessonFinishStage stage)
{
    return QString::fromLatin1(finishStageText(stage).name);
}

QString toString(LessonFinishStage stage)
{
    return QStringLiteral("LessonFinishStage.") + lessonFinishStageName(stage);
}

QString lessonFinishStageCode(LessonFinishStage stage)
{
    return lessonFinishStageName(stage).toUpper();
}

QString lessonFinishFailure(const std::exception_ptr &error, LessonFinishStage stage)
{
    QString ruleText;
    const FinishFailureKind kind = classifyFinishFailure(error, ruleText);
    // These texts bring their own code and ignore the stage, so they must win before the kind is
    // considered.
    if (!ruleText.isEmpty())
        return ruleText;
    const QString code = lessonFinishStageCode(stage);
    switch (kind) {
    case FinishFailureKind::storage:
        // A SqliteException in the rewards stage gives LESSON_STORAGE_REWARDS; the code is the
        // stage name in upper case.
        return QStringLiteral("The device could not save lesson data. Keep the app data and contact support. "
                              "(LESSON_STORAGE_%1)")
            .arg(code);
    case FinishFailureKind::timeout:
        return QStringLiteral("Lesson submission timed out. Keep this lesson and retry when connected. "
                              "(LESSON_TIMEOUT_%1)")
            .arg(code);
    case FinishFailureKind::other:
        break;
    }
    // For the results stage this reads "stopped while saving results" with the code
    // LESSON_FINISH_RESULTS. A missing error and an unrecognised exception also end here.
    return QStringLiteral("Lesson submission stopped while %1. Keep the app data and give support this code: "
                          "LESSON_FINISH_%2.")
        .arg(QString::fromLatin1(finishStageText(stage).phrase), code);
}
