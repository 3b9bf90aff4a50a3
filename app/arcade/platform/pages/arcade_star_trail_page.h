#pragma once

#include "arcade/platform/pages/arcade_state_page.h"

#include <QStringList>

class ArcadeGameSession;

// Yarla's star trail: three mission stops, each marked once a round of it was saved from this page.
class ArcadeStarTrailPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    explicit ArcadeStarTrailPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    static const QStringList &stops();
    // A round saved from the star trail carries "yarlaStarTrail" 1 among its extra metrics.
    static bool fromStarTrail(const ArcadeGameSession &round);

protected:
    void build(QVBoxLayout *column) override;
};
