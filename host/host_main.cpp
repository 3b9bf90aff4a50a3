#include "host_main.h"

#include "desktop_updater.h"
#include "main_host_window.h"
#include "startup_warmup.h"

#include "core/kestrova_application.h"
#include "platform/method_channel.h"
#include "platform/secure_storage.h"
#include "startup/app_entry.h"

namespace {
KestrovaHost *s_running = nullptr;
}

KestrovaHost::KestrovaHost(std::unique_ptr<DesktopUpdater> updater) : m_updater(std::move(updater))
{
    s_running = this;
    m_channels = std::make_unique<MethodChannelBus>();
    m_window = std::make_unique<MainHostWindow>(m_channels.get());
}

KestrovaHost::~KestrovaHost()
{
    // The window unregisters its channel handlers, so it goes before the bus.
    m_window.reset();
    if (s_running == this)
        s_running = nullptr;
}

KestrovaHost *KestrovaHost::running()
{
    return s_running;
}

void KestrovaHost::start()
{
    kestrovaAppMain(m_window.get(), m_channels.get());
    m_window->show();
}

int runKestrovaHost(int argc, char **argv)
{
    SecureStorage::startSessionPreparation();
    StartupWarmup warmup;
    warmup.start();
    // The web engine, loaded with the first web page long after this, shares its drawing contexts
    // only when this is set before the application object is made; it costs nothing until then.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KestrovaApplication app(argc, argv);
    warmup.applicationReady();
    app.setQuitOnLastWindowClosed(true);
    KestrovaHost host;
    host.start();
    const int status = app.exec();
    warmup.finish();
    SecureStorage::finishSessionPreparation();
    return status;
}
