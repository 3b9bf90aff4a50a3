// Runs journal work in a process of its own for the crash tests, printing one line after each
// commit. Modes: "answers <n>" saves the session and records the five spelling answers, killed
// before the n-th data-changing statement after the save when n > 0; "section" saves the session
// and is killed right before its eye kinetics claim is inserted.
#include "await_task.h"
#include "crash_child.h"
#include "lesson_journal_docs.h"

#include "database/sqlite_worker.h"
#include "features/gamification/rewards/lesson_reward_journal.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void childSays(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    LessonRewardJournal &journal = LessonRewardJournal::instance();
    awaitTask(journal.save(kJournalOwner, kJournalLearner, kJournalSession, journalSessionDocument()));
    childSays(QStringLiteral("session saved"));
    if (mode == QLatin1String("answers")) {
        SqliteWorker::killBeforeWriteForTesting(arguments.value(1).toInt());
        for (int i = 0; i < 5; ++i) {
            awaitTask(journal.answer(kJournalOwner, kJournalLearner, kJournalSession, i, journalChildAnswer(i), QStringLiteral("spelling")));
            childSays(QStringLiteral("answer %1 committed").arg(i));
        }
    } else if (mode == QLatin1String("section")) {
        SqliteWorker::killBeforeWriteForTesting(1);
        awaitTask(journal.completeSection(kJournalOwner, kJournalLearner, kJournalSession, QStringLiteral("eye_kinetics")));
        childSays(QStringLiteral("section claimed"));
    } else {
        return 2;
    }
    childSays(QStringLiteral("done"));
    return 0;
}
