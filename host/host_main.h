#pragma once

#include "desktop_updater.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class HostChannels;
class MethodChannelBus;

// The host's logic in the program's window: the method channels, and the app started in the window.
class KestrovaHost
{
public:
    // `window` outlives the host. `updater`: the platform's software updater, started before the
    // app; none when the platform has no updater.
    explicit KestrovaHost(QMainWindow *window, std::unique_ptr<DesktopUpdater> updater = nullptr);
    // Releases the app's view in the window before the channels it may still use.
    ~KestrovaHost();

    // The host of this run, or null.
    static KestrovaHost *running();
    DesktopUpdater *updater() const { return m_updater.get(); }

    // Hands the window, with the channels, to the app library and shows it.
    void start();

    QMainWindow *window() const { return m_window; }
    MethodChannelBus *channels() const { return m_channels.get(); }

private:
    QPointer<QMainWindow> m_window;
    std::unique_ptr<DesktopUpdater> m_updater;
    std::unique_ptr<MethodChannelBus> m_channels;
    std::unique_ptr<HostChannels> m_served;
    bool m_started = false;
};

// The program's run with the host's logic linked in instead of loaded: the same window, waiting
// page and hand-over as the program. Answers the exit status.
int runKestrovaHost(int argc, char **argv);
