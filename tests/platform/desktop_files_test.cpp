/*
 * Checks that DesktopFiles opens a file by its URL and reveals it through the session's file
 * manager, or opens the containing folder when no file manager answers. The launcher is replaced
 * by one that records URLs in m_opened, while the real reveal code stays in place. FakeFileManager
 * then joins the session bus under the well-known name and records what it is asked to show.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/desktop_files.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>

// Stands in for the session's file manager.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, each holding the full list of URIs passed in that call.
    QList<QStringList> shown;
public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

class DesktopFilesTest : public QObject
{
    Q_OBJECT
private:
    QList<QUrl> m_opened;
    // What the recording launcher returns; false plays a desktop that could not open the URL.
    bool m_openAnswer = true;

    // The desktop's own reveal, with opening recorded.
    void recordOpening()
    {
        // Replaces just the opening half. showItem is the system one, so the reveal test exercises
        // the real D-Bus call and its fallback.
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
            [this](const QUrl &url) {
                m_opened << url;
                return m_openAnswer;
            },
            DesktopFiles::systemLauncher().showItem});
    }

private Q_SLOTS:
    void init()
    {
        m_opened.clear();
        m_openAnswer = true;
        recordOpening();
    }

    void cleanup() { DesktopFiles::resetLauncherForTesting(); }

    void opensTheFileUrl()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("Report (2).pdf"));
        awaitTask(DesktopFiles::openFile(path));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        // A refused opening must surface as an AppException and not pass silently.
        m_openAnswer = false;
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(DesktopFiles::openFile(path)));
    }

    void revealsThroughTheFileManager()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus neither the name lookup nor the fake can work, so the test is
        // skipped.
        if (!bus.isConnected())
            QSKIP("no session bus");
        const QString path = QDir::temp().filePath(QStringLiteral("a b#1.pdf"));

        // No file manager: the containing folder opens instead.
        QVERIFY(!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")));
        awaitTask(DesktopFiles::revealFile(path));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())});

        FakeFileManager manager;
        // The object is registered before the name, so a caller that sees the service finds its
        // object ready.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        m_opened.clear();
        awaitTask(DesktopFiles::revealFile(path));
        // '#' and the space must arrive percent-encoded, as "a%20b%231.pdf"; a bare '#' would
        // start a URL fragment.
        QCOMPARE(manager.shown, QList<QStringList>{QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
        QVERIFY(m_opened.isEmpty());
        // The name is given up before the manager goes out of scope, so later calls find no
        // service.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(DesktopFilesTest)
#include "desktop_files_test.moc"
