#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/players/identity/player_live_load.h"
#include "kit/zori/zori_colours.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PlayerPortrait;

// A learner's portrait wearing the look the learner has equipped. Shows the stored picture at
// once, then the loaded look, and reloads when the learner's progress or the session changes;
// a look loaded for an earlier key or session is never shown.
class PlayerAvatar : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<RevezWallet>(QString playerKey)>;

    static constexpr QRgb kFrameColor = ZoriColour::ring;

    PlayerAvatar(const QString &playerKey, const std::optional<QString> &avatar, const QString &name, qreal size,
                 QWidget *parent = nullptr);
    ~PlayerAvatar() override;

    // A new key drops the current look and loads the key's own.
    void setPlayerKey(const QString &playerKey);
    void setAvatar(const std::optional<QString> &avatar);
    void setName(const QString &name);
    // All three at once, drawn once.
    void setPlayer(const QString &playerKey, const std::optional<QString> &avatar, const QString &name);

    // Replaces the reading of a look (by default the player's store).
    void setLoaderForTesting(Loader loader);

    PlayerPortrait *portrait() const { return m_portrait; }
    const RevezWallet &wallet() const { return m_wallet; }

    // Reads the look again; the newest load wins.
    void load();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> runLoad(int generation, QString key);
    void resetToPlaceholder();
    void redraw();

    QString m_playerKey;
    std::optional<QString> m_avatar;
    QString m_name;
    qreal m_size;
    RevezWallet m_wallet;
    Loader m_loader;
    PlayerPortrait *m_portrait = nullptr;
    PlayerLiveLoad m_live;
};
