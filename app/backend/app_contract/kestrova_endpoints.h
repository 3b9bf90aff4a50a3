#pragma once

#include <QString>

// The app API paths of the dashboard contract, all under "/app/".
class KestrovaEndpoints
{
public:
    static QString institutionDashboard();
    static QString rosterDay();
    static QString catchups();

    // "/app/" and `path` trimmed, without its leading "/"s.
    static QString buildAppPath(const QString &path);
};
