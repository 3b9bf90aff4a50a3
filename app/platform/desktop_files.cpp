/*
 * Opens files and links in the desktop's applications and shows files in its file manager. Each
 * public operation goes through a Launcher, a pair of functions that is the system's unless a test
 * has set its own. openLink() reports failure by returning false, while openFile() and
 * revealFile() throw AppException. Revealing first asks for the item itself and falls back to
 * opening its folder.
 */
#include "platform/desktop_files.h"

#include "core/app_exception.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_MACOS
#include <QProcess>
#include <qcoro/qcoroprocess.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

#include <qcoro/qcorosignal.h>

#include <memory>
#include <optional>

namespace {

std::optional<DesktopFiles::Launcher> &launcherOverride()
{
    static std::optional<DesktopFiles::Launcher> launcher;
    return launcher;
}

DesktopFiles::Launcher currentLauncher()
{
    auto &override = launcherOverride();
    // Returned by value, so a caller keeps its functions when the override changes during a wait.
    return override ? *override : DesktopFiles::systemLauncher();
}

QCoro::Task<bool> showItemOnDesktop(QString path)
{
#ifdef Q_OS_MACOS
    // By absolute path with an argument list: no shell, no search of PATH.
    auto process = std::make_unique<QProcess>();
    // Waits at most five seconds for the start; -R shows the item in Finder instead of opening it.
    const bool started = co_await qCoro(*process).start(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path},
                                                        QIODevice::ReadOnly, std::chrono::seconds(5));
    if (!started)
        co_return false;
    // A process that has already ended emits no further finished signal, so waiting without this
    // check could hang.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    co_return true;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Without a reply in 10 seconds the call ends as an error, which makes the result false.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, 10000));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return !watcher->isError();
#endif
}

} // namespace

DesktopFiles::Launcher DesktopFiles::systemLauncher()
{
    return Launcher{[](const QUrl &url) { return QDesktopServices::openUrl(url); }, &showItemOnDesktop};
}

bool DesktopFiles::openLink(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    return currentLauncher().openUrl(url);
}

void DesktopFiles::setLauncherForTesting(Launcher launcher)
{
    launcherOverride() = std::move(launcher);
}

void DesktopFiles::resetLauncherForTesting()
{
    launcherOverride().reset();
}

QCoro::Task<> DesktopFiles::openFile(QString path)
{
    // openUrl takes a URL, so the path is converted; characters such as "#" or "?" stay part of
    // the file name.
    const Launcher launcher = currentLauncher();
    if (!launcher.openUrl(QUrl::fromLocalFile(path)))
        throw AppException(QStringLiteral("No application opened %1").arg(QDir::toNativeSeparators(path)));
    co_return;
}

QCoro::Task<> DesktopFiles::revealFile(QString path)
{
    const Launcher launcher = currentLauncher();
    if (co_await launcher.showItem(path))
        co_return;
    // For "/home/docs/a.pdf" this opens "/home/docs", without selecting the file; the exception
    // comes only when that fails too.
    const QString folder = QFileInfo(path).absolutePath();
    if (!launcher.openUrl(QUrl::fromLocalFile(folder)))
        throw AppException(QStringLiteral("No file manager showed %1").arg(QDir::toNativeSeparators(path)));
}
