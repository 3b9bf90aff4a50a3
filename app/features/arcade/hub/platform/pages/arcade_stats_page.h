#pragma once

#include "features/arcade/hub/platform/pages/arcade_state_page.h"


// The stats page: progress per activity, totals and streaks, the practice level, mission
// milestones per category, personal bests and the latest rounds, each round opening its result.
class ArcadeStatsPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    static constexpr int kBests = 8;
    static constexpr int kRecent = 12;

    explicit ArcadeStatsPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;
};

