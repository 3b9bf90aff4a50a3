#include "host_main.h"

#include "main_host_window.h"

#include "core/app_entry.h"
#include "core/kestrova_application.h"
#include "platform/method_channel.h"

int runKestrovaHost(int argc, char **argv)
{
    KestrovaApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);

    MethodChannelBus channels;
    MainHostWindow window(&channels);
    kestrovaAppMain(&window, &channels);
    window.show();
    return app.exec();
}
