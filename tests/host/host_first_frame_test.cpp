#include "test_environment.h"

#include "host_library.h"
#include "host_library_loader.h"
#include "host_shell.h"
#include "host_waiting_page.h"

#include "backend/auth/held_session_tokens.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/libraries/app_library.h"
#include "platform/secure_storage.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

extern "C" void *kestrova_host_library(int version);

namespace {

HostShell::Load linkedApplication()
{
    return HostShell::Load{static_cast<const HostLibraryEntry *>(kestrova_host_library(app_library::kInterfaceVersion)), {}};
}

// The keychain as the app meets it at start-up, except that every call made once the app's view
// has taken the window, and every read of the saved sign-in (the host begins those before), waits
// until the test lets it go: the sign-in screen stays on its waiting page for as long as the test
// looks at it. Answers come with a posted call, as the platform's do.
class HeldKeychain : public SecureStoreBackend
{
public:
    explicit HeldKeychain(std::function<bool()> hold) : m_hold(std::move(hold)) {}
    void release() { m_released.complete(true); }

    QCoro::Task<std::optional<QString>> read(QString, QString key) override
    {
        co_await answer(HeldSessionTokens::savedSignInKeys().contains(key));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString, QString) override { co_await answer(false); }
    QCoro::Task<> remove(QString, QString) override { co_await answer(false); }

private:
    QCoro::Task<> answer(bool savedSignIn)
    {
        if (savedSignIn || m_hold())
            co_await SharedResult<bool>(m_released);
        co_await yieldToEventLoop();
    }

    std::function<bool()> m_hold;
    SharedResult<bool> m_released;
};

enum class Shown { hostPage, appWaitingPage, other };

struct Frame
{
    Shown shown = Shown::other;
    QImage image;
    QRect window;
    QRect spinner; // in the window
};

// The frames the window shows, grabbed from the screen once after each turn of the event loop
// that painted in it.
class FrameRecorder : public QObject
{
public:
    explicit FrameRecorder(QMainWindow *window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }

    const QList<Frame> &frames() const { return m_frames; }
    bool sawAppWaitingPage() const
    {
        return std::any_of(m_frames.begin(), m_frames.end(), [](const Frame &f) { return f.shown == Shown::appWaitingPage; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_queued && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { grab(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void grab()
    {
        m_queued = false;
        if (!m_window)
            return;
        Frame frame;
        frame.image = m_window->screen()->grabWindow(m_window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        frame.window = m_window->geometry();
        QWidget *central = m_window->centralWidget();
        QWidget *page = nullptr;
        if (qobject_cast<HostWaitingPage *>(central)) {
            frame.shown = Shown::hostPage;
            page = central;
        } else if (auto *appPage = central ? central->findChild<QWidget *>(QStringLiteral("auth-waiting-page")) : nullptr;
                   appPage && appPage->isVisible()) {
            frame.shown = Shown::appWaitingPage;
            page = appPage;
        }
        if (auto *spinner = page ? page->findChild<QProgressBar *>() : nullptr)
            frame.spinner = QRect(spinner->mapTo(m_window, QPoint(0, 0)), spinner->size());
        m_frames << frame;
    }

    QPointer<QMainWindow> m_window;
    QList<Frame> m_frames;
    bool m_queued = false;
};

// Pixels of `a` and `b` outside `ignored` whose colours differ by more than anti-aliasing does.
int differingPixels(const QImage &a, const QImage &b, const QRect &ignored)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    constexpr int kAntiAliasing = 8;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ignored.contains(x, y))
                continue;
            const int delta = std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])), std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                                        std::abs(qBlue(rowA[x]) - qBlue(rowB[x]))});
            if (delta > kAntiAliasing)
                ++differing;
        }
    }
    return differing;
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    for (const QFileInfo &file : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        files << file.fileName();
        if (file.isDir() && !file.isSymLink()) {
            for (const QString &inner : filesBelow(file.filePath()))
                files << file.fileName() + QLatin1Char('/') + inner;
        }
    }
    return files;
}

} // namespace

class HostFirstFrameTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        SecureStorage::setDefaultBackendForTesting(nullptr);
        ErrorZone::resetHandler();
    }

    // The window's first frame is the waiting page, painted before anything of the application is
    // loaded; the app's own waiting page then takes its place without a visible change: every
    // frame up to it looks like the first, outside the moving busy indicator, which stays where it
    // was, and the window keeps its size and place.
    void waitingPageComesFirstAndTheHandOverDoesNotShow()
    {
        QStringList order;
        std::unique_ptr<HostShell> shell;
        auto keychain = std::make_shared<HeldKeychain>([&shell] {
            return shell && !qobject_cast<HostWaitingPage *>(shell->window()->centralWidget());
        });
        SecureStorage::setDefaultBackendForTesting(keychain);
        shell = std::make_unique<HostShell>([&order] {
            order << QStringLiteral("load");
            return linkedApplication();
        });
        FrameRecorder recorder(shell->window());
        struct PaintMark : QObject
        {
            QStringList *order;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !order->contains(QStringLiteral("paint")))
                    *order << QStringLiteral("paint");
                return false;
            }
        } paintMark;
        paintMark.order = &order;
        shell->waitingPage()->installEventFilter(&paintMark);

        shell->show();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.sawAppWaitingPage(), 30000);
        QCOMPARE(order, (QStringList{QStringLiteral("paint"), QStringLiteral("load")}));

        const QList<Frame> frames = recorder.frames();
        const Frame &first = frames.first();
        QCOMPARE(first.shown, Shown::hostPage);
        QVERIFY(!first.spinner.isEmpty());
        QCOMPARE(first.image.size(), QSize(1280, 800));
        for (qsizetype i = 1; i < frames.size(); ++i) {
            const Frame &frame = frames.at(i);
            const QByteArray which = "frame " + QByteArray::number(i) + " of " + QByteArray::number(frames.size());
            QVERIFY2(frame.shown != Shown::other, which);
            QCOMPARE(frame.window, first.window);
            QCOMPARE(frame.spinner, first.spinner);
            QVERIFY2(differingPixels(first.image, frame.image, first.spinner) == 0, which);
        }
        QCOMPARE(frames.last().shown, Shown::appWaitingPage);

        keychain->release();
        QCOMPARE(shell->finish(), 0);
    }

    // The logo read for the window, as the PNG it is, at its own size.
    void theWindowIconIsTheLogo()
    {
        const QIcon icon = HostShell::programIcon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
        QVERIFY(!icon.pixmap(QSize(256, 256)).toImage().isNull());
    }

    // The program itself needs nothing of App: only Qt Core, Gui and Widgets and the C and C++
    // runtimes are named as needed libraries.
    void theProgramNamesOnlyQtCoreGuiAndWidgets()
    {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(KESTROVA_PROGRAM_FILE)});
        QVERIFY2(readelf.waitForFinished(30000) && readelf.exitCode() == 0, "readelf could not read the program");
        const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
        QStringList named;
        for (const QRegularExpressionMatch &match : needed.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())))
            named << match.captured(1);
        QVERIFY(named.contains(QStringLiteral("libQt6Widgets.so.6")));
        const QRegularExpression allowed(
            QStringLiteral("^(libQt6(Core|Gui|Widgets)\\.so\\.6|libstdc\\+\\+\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6|libm\\.so\\.6"
                           "|ld-linux.*)$"));
        for (const QString &library : named)
            QVERIFY2(allowed.match(library).hasMatch(), qPrintable(library));
    }

    // The real program closed by the person once its sign-in form shows: the run ends with status
    // 0 and the window's place and size are kept for the next run.
    void theProgramEndsWhenItsWindowCloses()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTROVA_TEST_PERSON_FILE));
        environment.insert(QStringLiteral("KESTROVA_TEST_PERSON_CLOSES_AT"), QStringLiteral("login-email"));
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(home.path());
        run.start(QStringLiteral(KESTROVA_PROGRAM_FILE), {});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QSettings kept(QDir(home.path()).filePath(QStringLiteral(".config/Kestrova/Kestrova/host_window.ini")), QSettings::IniFormat);
        QVERIFY(!kept.value(QStringLiteral("host_window_geometry_v1")).toString().isEmpty());
    }

    // The real program beside a broken App: its window says so in one sentence naming the file,
    // the run ends with a failure status once the person closes it, and no file is written.
    void brokenApplicationLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QString() << "is missing.";
        QTest::newRow("truncated") << "truncated" << "is damaged or cannot be read.";
        QTest::newRow("another version") << KESTROVA_OTHER_VERSION_APP_FILE << "belongs to another version of Kestrova.";
    }
    void brokenApplicationLibrary()
    {
        QFETCH(QString, library);
        QFETCH(QString, says);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = scratch.filePath(QStringLiteral("program"));
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(home));
        const QString program = QDir(folder).filePath(QStringLiteral("Kestrova"));
        QVERIFY(QFile::copy(QStringLiteral(KESTROVA_PROGRAM_FILE), program));
        const QString app = QDir(folder).filePath(host_library::appFileName());
        if (library == QLatin1String("truncated")) {
            QFile real(QFileInfo(QFileInfo(QStringLiteral(KESTROVA_PROGRAM_FILE)).dir().filePath(host_library::appFileName()))
                           .canonicalFilePath());
            QVERIFY(real.open(QIODevice::ReadOnly));
            QFile copy(app);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(real.read(4096));
        } else if (!library.isEmpty()) {
            QVERIFY(QFile::copy(library, app));
        }
        const QStringList before = filesBelow(folder);

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        const QString notes = scratch.filePath(QStringLiteral("notes"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTROVA_TEST_PERSON_FILE));
        environment.insert(QStringLiteral("KESTROVA_TEST_PERSON_NOTES"), notes);
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(home);
        run.start(program, {});
        QVERIFY(run.waitForFinished(30000));

        const QString sentence = QStringLiteral("Kestrova cannot start: the file %1 %2").arg(app, says);
        QFile written(notes);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()).trimmed(), sentence);
        QVERIFY2(QString::fromLocal8Bit(run.readAllStandardError()).contains(sentence), "the message is not logged");
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        QCOMPARE(filesBelow(home), QStringList());
        QCOMPARE(filesBelow(folder), before);
    }
};

KESTROVA_WIDGET_TEST_MAIN(HostFirstFrameTest)
#include "host_first_frame_test.moc"
