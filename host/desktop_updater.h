#pragma once

// The software updater the host starts at launch. Its user-initiated check shows the updater's
// own window and result; nothing is reported back to the caller.
class DesktopUpdater
{
public:
    virtual ~DesktopUpdater() = default;
    virtual void checkForUpdates() = 0;
};
