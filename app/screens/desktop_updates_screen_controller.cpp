/*
 * Reads the package information once at construction and runs update checks over a method channel.
 * Both are coroutines that store their outcome in members and emit changed(). The controller may
 * be destroyed while either is suspended, so each resumes through a QPointer and touches members
 * only if it still exists.
 */
#include "screens/desktop_updates_screen_controller.h"

#include "core/error_zone.h"

#include <QPointer>

namespace {

QCoro::Task<PackageInfo> readBuildPackageInfo()
{
    co_return PackageInfo::fromBuild();
}

} // namespace

DesktopUpdatesScreenController::DesktopUpdatesScreenController(MethodChannelBus *bus, PackageReader reader, QObject *parent)
    : QObject(parent),
      m_channel(QString::fromLatin1(kChannel), bus),
      m_reader(reader ? std::move(reader) : PackageReader(&readBuildPackageInfo))
{
    // The read uses m_reader, so it starts only after the initialisers; an empty reader has been
    // replaced by the build's own information by then.
    ErrorZone::launch(readPackageInfo(), this);
}

QString DesktopUpdatesScreenController::checkOpenedMessage()
{
    return QStringLiteral("Update check opened. Follow the updater window for the result.");
}

QString DesktopUpdatesScreenController::updaterFailedMessage()
{
    return QStringLiteral(
        "The updater could not open. Keep your installed app and contact support with the version shown above.");
}

QString DesktopUpdatesScreenController::notAvailableMessage()
{
    return QStringLiteral("Update checking is available in installed Windows and macOS desktop releases.");
}

QCoro::Task<> DesktopUpdatesScreenController::readPackageInfo()
{
    QPointer<DesktopUpdatesScreenController> self(this);
    // The frame keeps its own copy: a reader's captures must outlive the read, not the screen.
    PackageReader reader = m_reader;
    std::optional<PackageInfo> info;
    try {
        info = co_await reader();
    } catch (...) {
        // The version block shows its own failure text; nothing else is told.
    }
    if (!self)
        co_return;
    // The optional is empty only when the reader threw.
    self->m_versionState = info ? VersionState::ready : VersionState::failed;
    if (info)
        self->m_packageInfo = *info;
    Q_EMIT self->changed();
}

QCoro::Task<> DesktopUpdatesScreenController::checkForUpdates()
{
    if (m_checking)
        co_return;
    QPointer<DesktopUpdatesScreenController> self(this);
    m_checking = true;
    m_message.reset();
    Q_EMIT changed();

    // The call runs on a local copy, which stays valid if the controller is deleted during the
    // wait.
    const MethodChannel channel = m_channel;
    std::optional<QString> message;
    std::exception_ptr otherError;
    try {
        co_await channel.invokeMethod(QStringLiteral("check"));
        message = checkOpenedMessage();
    } catch (const PlatformException &) {
        message = updaterFailedMessage();
    } catch (const MissingPluginException &) {
        message = notAvailableMessage();
    } catch (...) {
        // Kept until the checking flag is cleared and listeners are told; rethrowing at once would
        // leave the button disabled. No message is set in this case.
        otherError = std::current_exception();
    }
    // A closed screen ignores the answer.
    if (!self)
        co_return;
    self->m_checking = false;
    self->m_message = message;
    Q_EMIT self->changed();
    if (otherError)
        std::rethrow_exception(otherError);
}

#include "moc_desktop_updates_screen_controller.cpp"
