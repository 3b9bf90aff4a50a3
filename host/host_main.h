#pragma once

#include "desktop_updater.h"

#include <memory>

class MainHostWindow;
class MethodChannelBus;

// The host program: the method channels, the main window and the app library started in it.
class KestrovaHost
{
public:
    // `updater`: the platform's software updater, started before the window opens; none when the
    // platform has no updater.
    explicit KestrovaHost(std::unique_ptr<DesktopUpdater> updater = nullptr);
    ~KestrovaHost();

    // The host of this run, or null.
    static KestrovaHost *running();
    DesktopUpdater *updater() const { return m_updater.get(); }

    // Opens the window and hands it, with the channels, to the app library.
    void start();

    MainHostWindow *window() const { return m_window.get(); }
    MethodChannelBus *channels() const { return m_channels.get(); }

private:
    std::unique_ptr<DesktopUpdater> m_updater;
    std::unique_ptr<MethodChannelBus> m_channels;
    std::unique_ptr<MainHostWindow> m_window;
};

// Builds the application object and the host, runs the event loop; returns the exit status.
int runKestrovaHost(int argc, char **argv);
