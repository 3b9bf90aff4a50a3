#pragma once

// Builds the application object, the channels and the main window, hands them to the app
// library and runs the event loop; returns the exit status.
int runKestrovaHost(int argc, char **argv);
