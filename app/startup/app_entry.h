#pragma once

class QMainWindow;
class MethodChannelBus;
class TimerFactory;

// The app library's entry: the host hands it its main window and the method channels it serves.
// Start-up runs inside the guarded error zone; this returns at once.
void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels);

// Tests: the clock of the token restore's time limits (null: the real one).
void setStartupTimersForTesting(TimerFactory *timers);
