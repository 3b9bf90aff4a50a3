#include "core/app_entry.h"

#include "arcade/platform/content_pack_integration_scope.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/my_app.h"
#include "core/root_scope.h"
#include "platform/method_channel.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace {
QCoro::Task<> runApp(QPointer<QMainWindow> window)
{
    std::shared_ptr<ContentPackAppBinding> binding = co_await normalContentPackBinding();
    if (!window)
        co_return;

    // One root scope per run, released with the window it serves.
    auto *scope = new RootScope();
    QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(), [scope] { delete scope; });

    auto *app = new MyApp(std::move(binding), window);
    window->setWindowTitle(app->windowTitle());
    window->setCentralWidget(app);
    qCDebug(lcStartup) << "STARTUP: app view attached";
}
} // namespace

void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels)
{
    MethodChannelBus::setCurrent(channels);
    ErrorZone::launch(runApp(QPointer<QMainWindow>(window)));
}
