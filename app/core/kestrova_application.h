#pragma once

#include <QApplication>

// The application object of the host and of widget tests: an exception that escapes an event
// handler (queued slot, timer, input) ends in ErrorZone::handle instead of terminating the run.
class KestrovaApplication : public QApplication
{
    Q_OBJECT
public:
    KestrovaApplication(int &argc, char **argv);
    // The program's names and the process settings the app relies on; applied to an application
    // object the host made before App was loaded.
    static void prepare();
    bool notify(QObject *receiver, QEvent *event) override;
};
