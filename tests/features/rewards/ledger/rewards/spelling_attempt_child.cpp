// Plays a whole spelling section in a process of its own for the crash test: records the ten
// answers through a SpellingRewardAttempt whose submission claims the section, and is killed
// right before that claim is inserted.
#include "await_task.h"
#include "crash_child.h"
#include "spelling_attempt_docs.h"

#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include <QCoreApplication>


namespace {
QCoro::Task<SectionRewardFeedback> claimSection()
{
    CrashChild::say(QStringLiteral("last answer stored"));
    SqliteWorker::killBeforeWriteForTesting(1);
    co_await LessonRewardJournal::instance().completeSection(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                             QStringLiteral("spelling"));
    co_return SectionRewardFeedback::plain(QStringLiteral("Saved"));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CrashChild::applyInChild(app.arguments().mid(1));
    AssetManifestCache::setBundleRootForTesting(kAttemptBundle);
    LessonRewardJournal &journal = LessonRewardJournal::instance();
    const LessonRewardSession session = attemptSession({});
    awaitTask(journal.save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
    SpellingRewardAttempt attempt(journal, &claimSection, session, kAttemptLearner);
    const QStringList words = awaitTask(attempt.loadWords());
    for (int i = 0; i < words.size(); ++i)
        awaitTask(attempt.record(i, words.at(i)));
    CrashChild::say(QStringLiteral("submitted"));
    return 0;
}
