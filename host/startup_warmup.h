#pragma once

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

// Loads, on a thread of its own while the start-up steps run and wait for the keychain and the
// database, what the GUI thread would otherwise load while it builds and paints the first screen:
// fontconfig's configuration, the SQLite driver, the font database and the image readers with
// their plug-ins. It only fills caches the process shares; nothing waits for it and nothing it
// does is shown.
class StartupWarmup
{
public:
    StartupWarmup();
    ~StartupWarmup();
    StartupWarmup(const StartupWarmup &) = delete;
    StartupWarmup &operator=(const StartupWarmup &) = delete;

    // Starts what needs no application object; may run before it exists.
    void start();
    // The application object exists: the rest may go on.
    void applicationReady();
    // Waits for the thread; call before the application object goes.
    void finish();

private:
    void run();

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_applicationReady;
    std::atomic<bool> m_abandoned{false};
};
