#include "host_shell.h"

#include "host_library_loader.h"
#include "host_logging.h"
#include "host_waiting_page.h"
#include "main_host_window.h"
#include "single_instance_guard.h"

#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcHost, "kestrova.host")

namespace {
const QString kProgramName = QStringLiteral("Kestrova");
} // namespace

QIcon HostShell::programIcon()
{
    // Read as the PNG it is: a reader left to find the format itself loads every image format
    // plugin (and the libraries they need) to ask each, before the first frame.
    Q_INIT_RESOURCE(host_assets);
    QImageReader reader(QStringLiteral(":/host/icons/kestrova.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_errorHandler)
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        m_errorHandler(std::current_exception());
        return false;
    }
}

HostShell::HostShell(Loader loader, QObject *parent) : QObject(parent), m_loader(std::move(loader))
{
    Q_INIT_RESOURCE(host_assets);
    m_window = std::make_unique<MainHostWindow>();
    m_page = new HostWaitingPage;
    m_page->installEventFilter(this);
    m_window->setCentralWidget(m_page);
}

HostShell::~HostShell()
{
    finish();
}

HostShell::Loader HostShell::programLoader()
{
    return [] {
        const host_library::Load load =
            host_library::loadFrom(host_library::libraryFolder(), host_library::interfaceVersion());
        return Load{load.entry, load.error};
    };
}

HostShell::SocketLoader HostShell::programSocketLoader()
{
    return [](QString *error) {
        return host_library::loadInstanceSocketFrom(host_library::libraryFolder(), host_library::interfaceVersion(),
                                                    error);
    };
}

void HostShell::bringForward()
{
    if (m_window->isMinimized() || m_window->isHidden())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    qCInfo(lcHost).noquote() << "🔁 [host] second start: activated the running window";
}

void HostShell::show()
{
    m_window->show();
}

bool HostShell::eventFilter(QObject *watched, QEvent *event)
{
    // The load begins on the next turn of the event loop, once the painted frame has been shown.
    // The event's type is read first: the filter also sees what the page sends its children while
    // it is being destroyed, when it is no longer a waiting page to compare with.
    if (event->type() == QEvent::Paint && !m_loadQueued && watched == m_page) {
        m_loadQueued = true;
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &HostShell::loadApplication, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void HostShell::loadApplication()
{
    const Load load = m_loader();
    if (!load.entry) {
        m_failed = true;
        m_window->setKeepsGeometry(false);
        qCCritical(lcHost).noquote() << load.error;
        if (m_page)
            m_page->showFailure(load.error);
        Q_EMIT failedToStart(load.error);
        return;
    }
    m_entry = load.entry;
    if (auto *app = qobject_cast<HostApplication *>(QCoreApplication::instance()))
        app->setErrorHandler(m_entry->handleEscapedError);
    m_entry->start(m_window.get());
    Q_EMIT started();
}

int HostShell::finish()
{
    if (const HostLibraryEntry *entry = std::exchange(m_entry, nullptr))
        entry->finish();
    return m_failed ? 1 : 0;
}

int runHostShell(int argc, char **argv, HostShell::Loader loader, HostShell::SocketLoader socketLoader)
{
    // The names the application gives itself, before anything else: the profile's folders, and
    // with them the guard's name, come from them, and the window title does not change when the
    // application loads.
    QCoreApplication::setOrganizationName(kProgramName);
    QCoreApplication::setApplicationName(kProgramName);
    QGuiApplication::setApplicationDisplayName(kProgramName);
    // The desktop entry's id: the desktop matches the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTROVA_DESKTOP_ID));
    SingleInstanceGuard guard(SingleInstanceGuard::nameForThisProfile());
    if (!guard.claim()) {
        QString error;
        const HostInstanceEntry *socket = socketLoader(&error);
        if (!socket) {
            qCCritical(lcHost).noquote() << error;
            return 1;
        }
        if (!guard.askFirstToActivate(socket))
            qCWarning(lcHost).noquote() << "⚠️ [host] another Kestrova is running but did not answer";
        return 0;
    }

    // The web engine, loaded with the first web page long after this, shares its drawing contexts
    // only when this is set before the application object is made; it costs nothing until then.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HostApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    app.setWindowIcon(HostShell::programIcon());
    HostShell shell(std::move(loader));
    QObject::connect(&shell, &HostShell::started, &guard, [&guard, &socketLoader] {
        QString error;
        if (!guard.listen(socketLoader(&error)))
            qCWarning(lcHost).noquote() << "⚠️ [host] a later start cannot reach this window:" << error;
    });
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &shell, &HostShell::bringForward);
    shell.show();
    const int status = app.exec();
    const int shellStatus = shell.finish();
    guard.release();
    app.setErrorHandler(nullptr);
    return shellStatus != 0 ? shellStatus : status;
}
