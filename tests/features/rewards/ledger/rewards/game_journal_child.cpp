// Runs game journal work in a process of its own for the crash tests, printing one line after
// each commit. Modes: "append <n>" saves a round and appends five moves, killed before the n-th
// data-changing statement after the save when n > 0; "snapshot" saves a round, appends three moves
// and is killed right before a completing snapshot of four is written.
#include "await_task.h"
#include "crash_child.h"
#include "game_journal_docs.h"

#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"

#include <QCoreApplication>


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    WordRewardJournal journal;
    const TestIssuedRound round;
    awaitTask(journal.save(kGameJournalPlayer, round));
    CrashChild::say(QStringLiteral("round saved"));
    if (mode == QLatin1String("append")) {
        SqliteWorker::killBeforeWriteForTesting(arguments.value(1).toInt());
        for (int i = 0; i < 5; ++i) {
            awaitTask(journal.append(kGameJournalPlayer, round, i, gameJournalChildMove(i)));
            CrashChild::say(QStringLiteral("move %1 committed").arg(i));
        }
    } else if (mode == QLatin1String("snapshot")) {
        QVariantList moves;
        for (int i = 0; i < 3; ++i) {
            awaitTask(journal.append(kGameJournalPlayer, round, i, gameJournalChildMove(i)));
            moves.append(gameJournalChildMove(i));
        }
        CrashChild::say(QStringLiteral("three moves committed"));
        moves.append(gameJournalChildMove(3));
        SqliteWorker::killBeforeWriteForTesting(1);
        awaitTask(journal.snapshot(kGameJournalPlayer, round, moves, true));
        CrashChild::say(QStringLiteral("snapshot committed"));
    } else {
        return 2;
    }
    CrashChild::say(QStringLiteral("done"));
    return 0;
}
