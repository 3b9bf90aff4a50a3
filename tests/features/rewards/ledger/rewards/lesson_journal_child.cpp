// Runs journal work in a process of its own for the crash tests, printing one line after each
// commit. Modes: "answers <n>" saves the session and records the five spelling answers, killed
// before the n-th data-changing statement after the save when n > 0; "section" saves the session
// and is killed right before its eye kinetics claim is inserted.
#include "await_task.h"
#include "crash_child.h"
#include "lesson_journal_docs.h"

#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"

#include <QCoreApplication>


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    LessonRewardJournal &journal = LessonRewardJournal::instance();
    awaitTask(journal.save(kJournalOwner, kJournalLearner, kJournalSession, journalSessionDocument()));
    CrashChild::say(QStringLiteral("session saved"));
    if (mode == QLatin1String("answers")) {
        SqliteWorker::killBeforeWriteForTesting(arguments.value(1).toInt());
        for (int i = 0; i < 5; ++i) {
            awaitTask(journal.answer(kJournalOwner, kJournalLearner, kJournalSession, i, journalChildAnswer(i), QStringLiteral("spelling")));
            CrashChild::say(QStringLiteral("answer %1 committed").arg(i));
        }
    } else if (mode == QLatin1String("section")) {
        SqliteWorker::killBeforeWriteForTesting(1);
        awaitTask(journal.completeSection(kJournalOwner, kJournalLearner, kJournalSession, QStringLiteral("eye_kinetics")));
        CrashChild::say(QStringLiteral("section claimed"));
    } else {
        return 2;
    }
    CrashChild::say(QStringLiteral("done"));
    return 0;
}
