#pragma once

#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/players/revez/revez_wallet.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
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

    // The appearance controller's wallet while current.
    std::optional<RevezWallet> wallet() const;
    // The catalogue items the wallet's purchases hold, in catalogue order, one per id (a later item
    // replaces an earlier one in its place), without the retired avatars.
    QList<ArcadeCosmetic> collection() const;
    // Purchased ids the collection does not show: items without details here.
    QSet<QString> unlistedOwnedIds() const;
    // The reward account's achievements and those the journal's rounds earn, each once, in text
    // order of their ids; an id without a built-in definition gets a title made from the id.
    QList<ArcadeAchievementDefinition> achievements() const;
    // The title of an achievement id without a definition: "STREAK_3" reads "Streak 3".
    static QString achievementTitle(const QString &id);
    static const QStringList &retiredAvatarIds();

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
