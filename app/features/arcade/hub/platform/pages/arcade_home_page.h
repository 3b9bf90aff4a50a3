#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/pages/arcade_state_page.h"

#include <QList>

#include <optional>

class ArcadeHubPages;

// The hub's first page: the greeting with level, XP, Revez and streak, the next mission, today's
// mission, recent games, picks, the skill sections, new games and the next badges.
class ArcadeHomePage : public ArcadeStatePage
{
    Q_OBJECT
public:
    static constexpr int kRecentGames = 3;
    static constexpr int kNewGames = 5;
    static constexpr int kNextBadges = 2;
    static inline const QString kPickReason = QStringLiteral("Explore this skill at your own step");

    ArcadeHomePage(ArcadePlatformScreenState &state, ArcadeHubPages &pages, QWidget *parent = nullptr);

    // The games of the newest rounds, newest first, repeats kept; unknown games are skipped first.
    static QList<ArcadeGameDefinition> recentGames(const QList<ArcadeGameSession> &rounds, int limit = kRecentGames);
    // The first playable games marked new, in catalogue order.
    static QList<ArcadeGameDefinition> newGames(int limit = kNewGames);
    // The unearned badges with some progress, the furthest first.
    static QList<ArcadeAchievementProgress> nextBadges(const QList<ArcadeAchievementProgress> &progress);

protected:
    void build(QVBoxLayout *column) override;

private:
    QWidget *supportPanel();
    QWidget *greeting();
    QWidget *hero();
    QWidget *dailyChallenge();
    QWidget *categories();
    bool suggestsSupport();

    ArcadeHubPages &m_pages;
    // Whether support is suggested, worked out once for the snapshot it was computed from.
    std::optional<ArcadePlatformSnapshot> m_supportSnapshot;
    bool m_suggestSupport = false;
};
