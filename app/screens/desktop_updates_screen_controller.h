#pragma once

#include "platform/method_channel.h"
#include "platform/package_info.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// State of the "About & updates" screen: the installed version, read once, and the update check
// the host runs on request.
class DesktopUpdatesScreenController : public QObject
{
    Q_OBJECT
public:
    using PackageReader = std::function<QCoro::Task<PackageInfo>()>;
    enum class VersionState { reading, ready, failed };

    static constexpr const char *kChannel = "kestrova/desktop-updates";

    // `bus` null: the app's current bus. `reader` empty: the values this build was made with.
    explicit DesktopUpdatesScreenController(MethodChannelBus *bus = nullptr, PackageReader reader = {},
                                            QObject *parent = nullptr);

    VersionState versionState() const { return m_versionState; }
    const PackageInfo &packageInfo() const { return m_packageInfo; }
    bool checking() const { return m_checking; }
    const std::optional<QString> &message() const { return m_message; }

    // Asks the host to open its updater; does nothing while a check is under way. An error other
    // than the host's own answers reaches the caller once the checking flag is cleared.
    QCoro::Task<> checkForUpdates();

    static QString checkOpenedMessage();
    static QString updaterFailedMessage();
    static QString notAvailableMessage();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> readPackageInfo();

    MethodChannel m_channel;
    PackageReader m_reader;
    VersionState m_versionState = VersionState::reading;
    PackageInfo m_packageInfo;
    bool m_checking = false;
    std::optional<QString> m_message;
};
