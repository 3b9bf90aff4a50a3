#pragma once

#include "features/arcade/hub/platform/pages/arcade_state_page.h"

#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QStringList>

// Yarla's star trail: three mission stops, each marked once a round of it was saved from this page.
class ArcadeStarTrailPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    explicit ArcadeStarTrailPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    static const QStringList &stops();
    // A round saved from the star trail carries "yarlaStarTrail" 1 among its extra metrics.
    static bool fromStarTrail(const ArcadeGameSession &round);
    // The extra metrics of a round launched from the star trail: "yarlaStarTrail" 1, and
    // "adventureCompleted" 1 once every stop has a marked round among `saved` or is this round's game.
    static ArcadeExtraMetrics starTrailMetrics(ArcadeExtraMetrics metrics, const QString &gameId,
                                               const QList<ArcadeGameSession> &saved);

protected:
    void build(QVBoxLayout *column) override;
};
