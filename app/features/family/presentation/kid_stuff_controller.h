#pragma once

#include "arcade/platform/models/arcade_platform_snapshot.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class KidAppearanceController;

// The child's "My stuff" page data: the reward account (through a KidAppearanceController when a
// reward player id is given) and the arcade journal on the device, refreshed together and dropped
// for good when the session changes.
class KidStuffController : public QObject
{
    Q_OBJECT
public:
    KidStuffController(std::optional<QString> arcadeId, std::optional<QString> rewardPlayerId,
                       QObject *parent = nullptr);
    ~KidStuffController() override;

    const std::optional<QString> &arcadeId() const { return m_arcadeId; }
    KidAppearanceController *appearance() const { return m_appearance.get(); }
    // Not disposed, not invalidated, the session steady and still at the revision of creation.
    bool current() const;
    bool refreshing() const { return m_refreshing; }
    bool arcadeFailed() const { return m_arcadeFailed; }
    // The arcade journal; none while not current.
    const std::optional<ArcadePlatformSnapshot> &arcade() const { return m_arcade; }

    // Both reads side by side; ends when both have ended. Nothing unless current and idle.
    QCoro::Task<> refresh();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> readArcade();
    void invalidate();

    std::optional<QString> m_arcadeId;
    std::unique_ptr<KidAppearanceController> m_appearance;
    int m_revision = 0;
    bool m_disposed = false;
    bool m_invalid = false;
    bool m_refreshing = false;
    bool m_arcadeFailed = false;
    std::optional<ArcadePlatformSnapshot> m_arcade;
    QMetaObject::Connection m_revisionConnection;
    QMetaObject::Connection m_appearanceConnection;
};
