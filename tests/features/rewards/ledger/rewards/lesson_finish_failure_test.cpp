/*
 * Checks the wording that lessonFinishFailure gives for an exception and the stage it struck. Each
 * data row holds an exception, a stage and the full expected sentence, and one test function
 * compares them. Journal refusals, session changes, storage errors and time-outs have sentences of
 * their own; the other rows expect a general sentence built from the stage's phrase and code. A
 * separate test pins the string and number forms of the stage.
 */
#include "core/app_exception.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/lesson_finish_failure.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"
#include "platform/http_types.h"

#include "test_environment.h"
#include "test_metatypes.h"

#include <QTest>

#include <stdexcept>


// QTest stores and fetches row values through Qt's metatype system, so the enum has to be known
// there. The macro belongs outside any namespace and ahead of the first addColumn that uses the
// type.
Q_DECLARE_METATYPE(LessonFinishStage)

class LessonFinishFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void failureText_data();
    void failureText();
    void stageForms();
};

void LessonFinishFailureTest::failureText_data()
{
    // An exception_ptr keeps the thrown object's real type, so one column can hold unrelated
    // exception classes, or none at all, without slicing.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<LessonFinishStage>("stage");
    QTest::addColumn<QString>("expected");

    // Shared by two rules below: an unsaved lesson and a missing session read the same to the
    // learner.
    const QString missing = QStringLiteral(
        "The saved reward session is unavailable. Keep this lesson and contact support. (LESSON_REWARD_SESSION_MISSING)");
    const struct
    {
        RewardJournalError::Rule rule;
        const char *message;
        QString text;
    } violations[] = {
        {RewardJournalError::Rule::evidenceMissing, "Complete every original assessment before claiming rewards.",
         QStringLiteral("The activities are marked finished, but some original reward answers are missing. Keep this "
                        "lesson and contact support. No reward has been confirmed. (LESSON_REWARD_EVIDENCE_MISSING)")},
        {RewardJournalError::Rule::lessonNotSaved, "The reward lesson has not been saved.", missing},
        {RewardJournalError::Rule::sessionMissing, "Missing reward session.", missing},
        {RewardJournalError::Rule::completionChanged, "The completed activities changed.",
         QStringLiteral("The saved reward claim contains a different activity selection. Keep this lesson and contact "
                        "support. (LESSON_REWARD_CONFLICT)")},
    };
    // Four rules in two stages make eight rows. The expected text is the same in both stages, so a
    // journal refusal must not pick up the stage's phrase or code.
    for (const auto &row : violations) {
        for (const LessonFinishStage stage : {LessonFinishStage::account, LessonFinishStage::summary}) {
            QTest::addRow("%s in %s", row.message, qPrintable(lessonFinishStageName(stage)))
                << std::make_exception_ptr(RewardJournalError(row.rule, QString::fromLatin1(row.message))) << stage
                << row.text;
        }
    }
    // A rule's sentence thrown as a plain StateError is not the journal's refusal.
    QTest::newRow("a journal sentence that is no journal error")
        << std::make_exception_ptr(StateError(QStringLiteral("The completed activities changed.")))
        << LessonFinishStage::summary
        << QStringLiteral("Lesson submission stopped while opening the result summary. Keep the app data and give "
                          "support this code: LESSON_FINISH_SUMMARY.");

    // A StateError has no text of its own, so the stage alone decides: rewards gives "checking
    // reward evidence" and the code LESSON_FINISH_REWARDS.
    QTest::newRow("refused section claim goes to the generic text")
        << std::make_exception_ptr(StateError(QStringLiteral("Missing assigned section."))) << LessonFinishStage::rewards
        << QStringLiteral("Lesson submission stopped while checking reward evidence. Keep the app data and give "
                          "support this code: LESSON_FINISH_REWARDS.");
    // Unlike the general sentence, this one carries no stage code, and both stages below expect it
    // unchanged.
    const QString accountChanged = QStringLiteral("The signed-in account changed during submission. Return to the "
                                                  "original account before retrying. (LESSON_ACCOUNT_CHANGED)");
    for (const LessonFinishStage stage : {LessonFinishStage::account, LessonFinishStage::summary}) {
        QTest::addRow("session changed in %s", qPrintable(lessonFinishStageName(stage)))
            << std::make_exception_ptr(SessionChangedError()) << stage << accountChanged;
    }
    // A session change is known by its type: a plain rule error with the same sentence is not one.
    QTest::newRow("session change's sentence in a plain rule error")
        << std::make_exception_ptr(StateError(QStringLiteral("Your account changed."))) << LessonFinishStage::account
        << QStringLiteral("Lesson submission stopped while checking the learner account. Keep the app data and give "
                          "support this code: LESSON_FINISH_ACCOUNT.");
    // Differs from the row above only by the missing full stop. Both expect the same general text,
    // so the message of a StateError has no say in the result.
    QTest::newRow("near-miss message is not a rule row")
        << std::make_exception_ptr(StateError(QStringLiteral("Your account changed"))) << LessonFinishStage::account
        << QStringLiteral("Lesson submission stopped while checking the learner account. Keep the app data and give "
                          "support this code: LESSON_FINISH_ACCOUNT.");
    // The storage text does name its stage, in the suffix of the code: results gives
    // LESSON_STORAGE_RESULTS.
    QTest::newRow("storage failure while saving results")
        << std::make_exception_ptr(SqliteException(QStringLiteral("disk I/O error"), 10, QStringLiteral("INSERT")))
        << LessonFinishStage::results
        << QStringLiteral("The device could not save lesson data. Keep the app data and contact support. "
                          "(LESSON_STORAGE_RESULTS)");
    // Two unrelated exception types must end in this one text: a TimeoutException from an awaited
    // step and an HttpException whose kind is a time-out.
    const QString syncTimeout =
        QStringLiteral("Lesson submission timed out. Keep this lesson and retry when connected. (LESSON_TIMEOUT_SYNC)");
    QTest::newRow("awaited step timed out in sync")
        << std::make_exception_ptr(TimeoutException(QStringLiteral("queue"))) << LessonFinishStage::sync << syncTimeout;
    QTest::newRow("receive time-out in sync")
        << std::make_exception_ptr(HttpException(HttpErrorKind::receiveTimeout, HttpRequestOptions{}))
        << LessonFinishStage::sync << syncTimeout;
    // Same class as the row above but another kind, so the class alone must not be taken for a
    // time-out. It falls to the general text of the sync stage.
    QTest::newRow("connection refused is not a time-out")
        << std::make_exception_ptr(HttpException(HttpErrorKind::connectionError, HttpRequestOptions{}))
        << LessonFinishStage::sync
        << QStringLiteral("Lesson submission stopped while queuing the result for sync. Keep the app data and give "
                          "support this code: LESSON_FINISH_SYNC.");
    QTest::newRow("plain failure showing the summary")
        << std::make_exception_ptr(std::runtime_error("boom")) << LessonFinishStage::summary
        << QStringLiteral("Lesson submission stopped while opening the result summary. Keep the app data and give "
                          "support this code: LESSON_FINISH_SUMMARY.");
    // Rethrowing a null exception_ptr is undefined behaviour in C++, so lessonFinishFailure has to
    // deal with null before it looks at the type. The stage still shapes the text.
    QTest::newRow("no error at all") << std::exception_ptr() << LessonFinishStage::progress
                                     << QStringLiteral("Lesson submission stopped while saving progress. Keep the app "
                                                       "data and give support this code: LESSON_FINISH_PROGRESS.");

    // Spells out the phrase and code of each stage by hand instead of asking the helpers for them,
    // so a changed word in either is noticed.
    const struct
    {
        LessonFinishStage stage;
        const char *phrase;
        const char *code;
    } phrases[] = {
        {LessonFinishStage::progress, "saving progress", "PROGRESS"},
        {LessonFinishStage::account, "checking the learner account", "ACCOUNT"},
        {LessonFinishStage::rewards, "checking reward evidence", "REWARDS"},
        {LessonFinishStage::results, "saving results", "RESULTS"},
        {LessonFinishStage::sync, "queuing the result for sync", "SYNC"},
        {LessonFinishStage::summary, "opening the result summary", "SUMMARY"},
    };
    for (const auto &row : phrases) {
        // The two-argument form of arg fills both places in one pass. For sync it gives "stopped
        // while queuing the result for sync" and LESSON_FINISH_SYNC.
        QTest::addRow("phrase of %s", row.code)
            << std::make_exception_ptr(std::logic_error("x")) << row.stage
            << QStringLiteral("Lesson submission stopped while %1. Keep the app data and give support this code: "
                              "LESSON_FINISH_%2.")
                   .arg(QLatin1String(row.phrase), QLatin1String(row.code));
    }
}

void LessonFinishFailureTest::failureText()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(LessonFinishStage, stage);
    QFETCH(QString, expected);
    // Compares the whole sentence, so a changed comma or code fails the row.
    QCOMPARE(lessonFinishFailure(error, stage), expected);
}

void LessonFinishFailureTest::stageForms()
{
    QCOMPARE(toString(LessonFinishStage::results), QStringLiteral("LessonFinishStage.results"));
    QCOMPARE(lessonFinishStageCode(LessonFinishStage::account), QStringLiteral("ACCOUNT"));
    // Pins the stage's number as well as its names. In an enum numbered by position, a stage
    // inserted ahead of summary would shift it and fail here.
    QCOMPARE(static_cast<int>(LessonFinishStage::summary), 5);
}

KESTROVA_GUILESS_TEST_MAIN(LessonFinishFailureTest)
#include "lesson_finish_failure_test.moc"
