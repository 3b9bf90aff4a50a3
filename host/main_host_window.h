#pragma once

#include <QMainWindow>

// The program's main window, made before anything of the application is loaded: the app's view
// takes its central place once the app has started in it. It comes back where it was left: its
// place and size are kept in a small settings file of the host's own, which needs nothing of App.
class MainHostWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *kGeometryKey = "host_window_geometry_v1";
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{960, 640};

    // Puts back the place and size of the last run, when they were kept.
    explicit MainHostWindow(QWidget *parent = nullptr);

    // `window` bounded to `available` (the screen's area in device-independent pixels): never
    // larger, and when it had a place of its own or had to shrink, lying inside it.
    static QRect fittedGeometry(const QRect &window, bool placed, const QRect &available);

    // The host's own settings file ("host_window.ini" in the program's configuration folder).
    static QString settingsFile();

    // Keeps the window's place and size for the next run: on close and when the application
    // quits, unless turned off (a run that could not start writes nothing).
    void keepGeometry();
    void setKeepsGeometry(bool keeps) { m_keepsGeometry = keeps; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreKeptGeometry();
    // Bounds the size and place to the screen's available area, so the window never opens larger
    // than the screen (a high scale factor on a small screen).
    void fitToScreen();

    bool m_keepsGeometry = true;
    bool m_writeFailureLogged = false;
};
