#pragma once

#include "host_instance.h"
#include "host_library.h"
#include "host_waiting_page.h"
#include "main_host_window.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>


// The program's application object. Once the application is loaded, an exception that escapes an
// event handler goes to the application's error handling instead of ending the run.
class HostApplication : public QApplication
{
    Q_OBJECT
public:
    using ErrorHandler = void (*)(std::exception_ptr);

    HostApplication(int &argc, char **argv);
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = handler; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    ErrorHandler m_errorHandler = nullptr;
};

// The program's window from its first frame on: it opens with the waiting page, and once that
// page has been painted it loads the application and starts it in the same window. When the
// application cannot be loaded, the page says why and the run ends with a failure status.
class HostShell : public QObject
{
    Q_OBJECT
public:
    struct Load
    {
        // Null when the application cannot be started; `error` says why, in one sentence.
        const HostLibraryEntry *entry = nullptr;
        QString error;
    };
    using Loader = std::function<Load()>;
    // The local socket of the one running program per user; null with `error` set when missing.
    using SocketLoader = std::function<const HostInstanceEntry *(QString *error)>;

    explicit HostShell(Loader loader, QObject *parent = nullptr);
    ~HostShell() override;

    // The loaders of a program run: the libraries beside the program.
    static Loader programLoader();
    static SocketLoader programSocketLoader();
    // The program's logo, the icon of its windows.
    static QIcon programIcon();

    // Shows the window with the waiting page.
    void show();
    // After the event loop: winds the application down and answers the run's status.
    int finish();
    // A later start asked for the window: it comes forward, shown normally if it was minimised.
    void bringForward();

    MainHostWindow *window() const { return m_window.get(); }
    HostWaitingPage *waitingPage() const { return m_page; }
    bool failed() const { return m_failed; }

Q_SIGNALS:
    // The application was loaded and started, or it could not be.
    void started();
    void failedToStart(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadApplication();

    Loader m_loader;
    std::unique_ptr<MainHostWindow> m_window;
    QPointer<HostWaitingPage> m_page;
    const HostLibraryEntry *m_entry = nullptr;
    bool m_loadQueued = false;
    bool m_failed = false;
};

// The program's run: the one running program per user, the application object, the window, the
// event loop; answers the exit status. A later start of the same profile asks the first to bring its
// window forward and ends with status 0 without a window.
int runHostShell(int argc, char **argv, HostShell::Loader loader, HostShell::SocketLoader socketLoader);
