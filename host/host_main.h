#pragma once

#include <memory>

class MainHostWindow;
class MethodChannelBus;

// The host program: the method channels, the main window and the app library started in it.
class KestrovaHost
{
public:
    KestrovaHost();
    ~KestrovaHost();

    // Opens the window and hands it, with the channels, to the app library.
    void start();

    MainHostWindow *window() const { return m_window.get(); }
    MethodChannelBus *channels() const { return m_channels.get(); }

private:
    std::unique_ptr<MethodChannelBus> m_channels;
    std::unique_ptr<MainHostWindow> m_window;
};

// Builds the application object and the host, runs the event loop; returns the exit status.
int runKestrovaHost(int argc, char **argv);
