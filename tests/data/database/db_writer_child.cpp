// The child process of db_handle_lock's crash tests: writes learners' file choices (each with its
// outbox row, in one transaction) into the given databases folder and prints "committed <n>" after
// each commit, until it is killed, or until a write fails ("error <text>", then a normal exit).
// Arguments: <databases folder> <first number> [<file-size limit in bytes>].

#include "await_task.h"
#include "test_environment.h"

#include "data/database/local_database.h"
#include "data/database/selected_file_rows.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    TestEnvironment environment(KESTROVA_TEST_NAME);
    QCoreApplication app(argc, argv);
    environment.afterApplication();
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    LocalDatabase::setDatabasesDirectory(args.at(1));
    LocalDatabase::initializeFactory();
    try {
        awaitTask(LocalDatabase::instance().database(), 30000);
        if (args.size() > 3) {
            // Past the limit the kernel cuts writes short instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = args.at(3).toULongLong();
            const rlimit fileSize{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                return 3;
        }
        for (int n = args.at(2).toInt();; ++n) {
            awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("f%1").arg(n), QStringLiteral("F.SPL"), QString(),
                                                              QStringLiteral("ana")),
                      30000);
            std::printf("committed %d\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception &error) {
        std::printf("error %s\n", error.what());
        std::fflush(stdout);
    }
    return 0;
}
