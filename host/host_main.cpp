#include "host_main.h"

#include "main_host_window.h"

#include "core/app_entry.h"
#include "core/kestrova_application.h"
#include "platform/method_channel.h"

KestrovaHost::KestrovaHost()
    : m_channels(std::make_unique<MethodChannelBus>()), m_window(std::make_unique<MainHostWindow>(m_channels.get()))
{
}

KestrovaHost::~KestrovaHost()
{
    // The window unregisters its channel handlers, so it goes before the bus.
    m_window.reset();
}

void KestrovaHost::start()
{
    kestrovaAppMain(m_window.get(), m_channels.get());
    m_window->show();
}

int runKestrovaHost(int argc, char **argv)
{
    KestrovaApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    KestrovaHost host;
    host.start();
    return app.exec();
}
