#include "core/app_entry.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/method_channel.h"

#include <QMainWindow>
#include <QWidget>

namespace {
QCoro::Task<> runApp(QPointer<QMainWindow> window)
{
    if (!window)
        co_return;
    auto *root = new QWidget(window);
    root->setObjectName(QStringLiteral("appRoot"));
    window->setCentralWidget(root);
    qCDebug(lcStartup) << "STARTUP: app view attached";
    co_return;
}
} // namespace

void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels)
{
    MethodChannelBus::setCurrent(channels);
    ErrorZone::launch(runApp(QPointer<QMainWindow>(window)));
}
