#pragma once

class QMainWindow;
class MethodChannelBus;
class TimerFactory;

// The app library's entry: the host hands it its main window and the method channels it serves.
// Start-up runs inside the guarded error zone; this returns at once.
void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels);

// App's versioned C entry, which the program calls before it starts anything of App: answers
// kestrovaAppMain, or null when the program was built for another version of the interfaces
// (app_library::kInterfaceVersion).
extern "C" void *kestrova_app_library(int version);

// Tests: the clock of the token restore's time limits (null: the real one).
void setStartupTimersForTesting(TimerFactory *timers);
