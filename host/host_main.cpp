#include "host_main.h"

#include "desktop_updater.h"
#include "host_channels.h"
#include "host_library.h"
#include "startup_warmup.h"

#include "backend/auth/held_session_tokens.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/libraries/app_library.h"
#include "platform/method_channel.h"
#include "platform/secure_storage.h"
#include "startup/app_entry.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace {
KestrovaHost *s_running = nullptr;

// What the program's start leaves running until its event loop ends.
struct HostRun
{
    StartupWarmup warmup;
    std::unique_ptr<KestrovaHost> host;
};

std::unique_ptr<HostRun> &currentRun()
{
    static std::unique_ptr<HostRun> s_run;
    return s_run;
}

void finishHostRun()
{
    std::unique_ptr<HostRun> run = std::move(currentRun());
    if (!run)
        return;
    run->warmup.finish();
    SecureStorage::finishSessionPreparation();
}

// The keychain's session preparation first, and with it the saved sign-in's keychain reads, whose
// answer the app's own start then takes: the keychain answers while the app builds its view. Then
// the warm-up, and the channels and the app in the window that shows the waiting page.
void startHost(QMainWindow *window)
{
    finishHostRun();
    KestrovaApplication::prepare();
    SecureStorage::startSessionPreparation();
    HeldSessionTokens::prefetchSavedSignIn();
    auto run = std::make_unique<HostRun>();
    run->warmup.start();
    run->warmup.applicationReady();
    run->host = std::make_unique<KestrovaHost>(window);
    run->host->start();
    currentRun() = std::move(run);
}

constexpr HostLibraryEntry kEntry{&startHost, &ErrorZone::handle, &finishHostRun};
} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrova_host_library(int version)
{
    return version == app_library::kInterfaceVersion ? const_cast<HostLibraryEntry *>(&kEntry) : nullptr;
}

KestrovaHost::KestrovaHost(QMainWindow *window, std::unique_ptr<DesktopUpdater> updater)
    : m_window(window), m_updater(std::move(updater))
{
    s_running = this;
    m_channels = std::make_unique<MethodChannelBus>();
    m_served = std::make_unique<HostChannels>(m_channels.get());
}

KestrovaHost::~KestrovaHost()
{
    if (m_started && m_window)
        delete m_window->takeCentralWidget();
    m_served.reset();
    if (s_running == this)
        s_running = nullptr;
}

KestrovaHost *KestrovaHost::running()
{
    return s_running;
}

void KestrovaHost::start()
{
    m_started = true;
    kestrovaAppMain(m_window, m_channels.get());
    if (!m_window->isVisible())
        m_window->show();
}
