#pragma once

#include <QApplication>

// The application object of the host and of widget tests: an exception that escapes an event
// handler (queued slot, timer, input) ends in ErrorZone::handle instead of terminating the run.
class KestrovaApplication : public QApplication
{
    Q_OBJECT
public:
    KestrovaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
