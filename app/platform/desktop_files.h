#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// Opens files with the desktop's default application and shows them in the file manager. Never
// runs a program by a bare name: on Linux "open" is another program.
class DesktopFiles
{
public:
    // What the desktop offers; tests replace it to record the calls.
    struct Launcher
    {
        // Hands a URL to the desktop; false when nothing took it.
        std::function<bool(const QUrl &)> openUrl;
        // Shows the file selected in the file manager; false when no file manager answered.
        std::function<QCoro::Task<bool>(QString path)> showItem;
    };

    // Both throw AppException when the desktop could not do it.
    static QCoro::Task<> openFile(QString path);
    // Hands a secure web link to the desktop's browser; false for any other scheme or when
    // nothing took it.
    static bool openLink(const QUrl &url);
    // Falls back to opening the containing folder when no file manager shows the file.
    static QCoro::Task<> revealFile(QString path);

    static Launcher systemLauncher();
    static void setLauncherForTesting(Launcher launcher);
    static void resetLauncherForTesting();
};
