#include "test_environment.h"

#include "single_instance_guard.h"

#include "platform/libraries/app_library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <future>

extern "C" void *kestrova_host_instance(int version);

namespace {

const HostInstanceEntry *socketSide()
{
    return static_cast<const HostInstanceEntry *>(kestrova_host_instance(app_library::kInterfaceVersion));
}

QString freshName()
{
    return SingleInstanceGuard::nameFor(QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Runs `work` on a thread of its own while this thread's event loop turns, as a later process
// would while the first answers; returns its result and how long it took.
template <class Work>
std::pair<bool, qint64> whileTheLoopTurns(Work work)
{
    QElapsedTimer elapsed;
    elapsed.start();
    std::future<bool> done = std::async(std::launch::async, std::move(work));
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return {done.get(), elapsed.elapsed()};
}

} // namespace

class HostSingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aLaterStartActivatesTheFirstOnce()
    {
        const QString name = freshName();
        QVERIFY(name.startsWith(QStringLiteral("kestrova-")));
        QCOMPARE(name.size(), 9 + 16);
        SingleInstanceGuard first(name);
        QVERIFY(first.claim());
        QVERIFY(first.listen(socketSide()));
        QSignalSpy activated(&first, &SingleInstanceGuard::activationRequested);

        SingleInstanceGuard later(name);
        QVERIFY(!later.claim());
        const auto [answered, ms] = whileTheLoopTurns([&later] { return later.askFirstToActivate(socketSide()); });
        QVERIFY(answered);
        QCOMPARE(activated.count(), 1);

        // Another profile is another program.
        SingleInstanceGuard otherProfile(freshName());
        QVERIFY(otherProfile.claim());
        // Once the first ends, the next start is the first.
        first.release();
        QVERIFY(later.claim());
    }

    // Only the one word is acted on: anything else, or more than a word's length, is dropped.
    void otherMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("100 bytes") << QByteArray(100, 'a');
        QTest::newRow("a command") << QByteArray("rm -rf\n");
        QTest::newRow("the word twice") << QByteArray("activate\nactivate\n");
    }
    void otherMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        const QString name = freshName();
        SingleInstanceGuard first(name);
        QVERIFY(first.claim());
        QVERIFY(first.listen(socketSide()));
        QSignalSpy activated(&first, &SingleInstanceGuard::activationRequested);
        const auto [dropped, ms] = whileTheLoopTurns([name, message] {
            QLocalSocket peer;
            peer.connectToServer(name);
            if (!peer.waitForConnected(2000))
                return false;
            peer.write(message);
            peer.waitForBytesWritten(2000);
            return peer.state() == QLocalSocket::UnconnectedState || peer.waitForDisconnected(2000);
        });
        QVERIFY(dropped);
        QTest::qWait(50);
        QCOMPARE(activated.count(), 0);
    }

    // A first process that hangs does not hold a later start up for longer than the limit.
    void aFirstThatNeverAnswersLetsTheLaterEnd()
    {
        const QString name = freshName();
        QLocalServer hung;
        QVERIFY(hung.listen(name));
        SingleInstanceGuard later(name);
        const auto [answered, ms] = whileTheLoopTurns([&later] { return later.askFirstToActivate(socketSide()); });
        QVERIFY(!answered);
        QVERIFY2(ms < 2500, qPrintable(QString::number(ms)));
    }

    // The real program started twice on one profile: the second start brings the first's window
    // forward and ends at once, with status 0 and no window of its own.
    void theProgramStartedTwiceRunsOnce()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.host.info=true"));
        const QString name =
            SingleInstanceGuard::nameFor(QDir(home.path()).filePath(QStringLiteral(".local/share/Kestrova/Kestrova")));
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setWorkingDirectory(home.path());
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(KESTROVA_PROGRAM_FILE), {});
        QVERIFY(first.waitForStarted(10000));
        // Listening once its socket exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir::temp().filePath(name)), 30000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(home.path());
        QElapsedTimer elapsed;
        elapsed.start();
        second.start(QStringLiteral(KESTROVA_PROGRAM_FILE), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += first.readAll()).contains("second start: activated the running window"), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(10000);
        // What the killed program leaves; the next start would take it over.
        QLocalServer::removeServer(name);
        QFile::remove(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath())).filePath(name + QStringLiteral(".lock")));
    }

    // The lock and socket of a program that was killed are taken over by the next start.
    void aKilledFirstLeavesNothingInTheWay()
    {
        const QString name = freshName();
        QProcess child;
        child.start(QStringLiteral(KESTROVA_INSTANCE_CHILD_FILE), {name});
        QVERIFY(child.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 10000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("claimed"));
        SingleInstanceGuard meanwhile(name);
        QVERIFY(!meanwhile.claim());
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        SingleInstanceGuard next(name);
        QVERIFY(next.claim());
        QVERIFY(next.listen(socketSide()));
    }
};

KESTROVA_WIDGET_TEST_MAIN(HostSingleInstanceTest)
#include "host_single_instance_test.moc"
