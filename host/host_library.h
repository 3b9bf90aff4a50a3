#pragma once

#include <exception>

class QMainWindow;

// What the host's logic library (built over App) gives the program that loads it once the window's
// first frame is painted. The library's one C entry, kHostLibraryEntry, takes the interface version
// the program was built with and answers a pointer to this, or null when it was built for another.
struct HostLibraryEntry
{
    // Starts the application in `window`, which already shows the waiting page.
    void (*start)(QMainWindow *window);
    // An exception that escaped an event handler.
    void (*handleEscapedError)(std::exception_ptr error);
    // The event loop has ended: what `start` began is wound down, before the application object goes.
    void (*finish)();
};

inline constexpr const char *kHostLibraryEntry = "kestrova_host_library";
// App's own C entry: answers the app's entry function, or null when App was built for another
// version of the interfaces.
inline constexpr const char *kAppLibraryEntry = "kestrova_app_library";
