#include "features/arcade/hub/platform/pages/arcade_stats_page.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_result_tile.h"
#include "features/arcade/hub/platform/pages/arcade_stats_panels.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/services/arcade_stats_service.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kStatsMint = QColor::fromRgba(ArcadeColour::mint);
const QColor kStatsLavender = QColor::fromRgba(ArcadeColour::lavender);
const QColor kStatsGold = QColor::fromRgba(ArcadeColour::butter);
const QColor kStatsBlue = QColor::fromRgba(ArcadeColour::categoryBlue);

QWidget *statsTileList(const QList<ArcadeGameSession> &rounds, bool best)
{
    auto *list = new QWidget;
    list->setObjectName(best ? QStringLiteral("hub-stats-bests") : QStringLiteral("hub-stats-recent"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const ArcadeGameSession &round : rounds)
        column->addWidget(new ArcadeResultTile(round, best, list));
    return list;
}

} // namespace

ArcadeStatsPage::ArcadeStatsPage(ArcadePlatformScreenState &state, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-stats"), parent)
{
    start();
}

void ArcadeStatsPage::build(QVBoxLayout *column)
{
    const ArcadeCopy copy = m_state.copy(this);
    const QString language = m_state.language();
    column->addWidget(ArcadeStatsPanels::developmentalProgress(m_state.developmentalProgress(), language));
    column->addWidget(ArcadeHubWidgets::textLink(copy.text(QStringLiteral("insightsAction")),
                                                 QStringLiteral("hub-stats-insights"), goTo(ArcadePlatformPage::skills),
                                                 dashboardIcon(DashboardIcon::assessment, kStatsMint)),
                      0, Qt::AlignLeft);
    column->addWidget(ArcadeHubWidgets::textLink(copy.text(QStringLiteral("mySetProgress")),
                                                 QStringLiteral("hub-stats-sets"), goTo(ArcadePlatformPage::skillPacks),
                                                 arcadeSymbolIcon(ArcadeSymbol::book, kStatsMint)),
                      0, Qt::AlignLeft);
    column->addWidget(ArcadeHubWidgets::heading(QStringLiteral("My Stats"), QStringLiteral("Every small step counts.")));

    const std::optional<ArcadePlatformSnapshot> &snapshot = m_state.snapshot();
    const QList<ArcadeGameSession> rounds = snapshot ? snapshot->sessions() : QList<ArcadeGameSession>();
    auto *pills = new QWidget;
    pills->setObjectName(QStringLiteral("hub-stats-pills"));
    auto *wrap = new WrapLayout(pills, 8);
    wrap->addWidget(ArcadeHubWidgets::pill(
        QString::number(snapshot ? snapshot->gamesPlayed() : 0) + QStringLiteral(" games"), kStatsMint));
    wrap->addWidget(ArcadeHubWidgets::pill(
        QString::number(snapshot ? snapshot->timePlayedMs() / 60000 : 0) + QStringLiteral(" minutes played"), kStatsLavender));
    wrap->addWidget(ArcadeHubWidgets::pill(
        QString::number(snapshot ? snapshot->currentStreak() : 0) + QStringLiteral(" day streak"), kStatsGold));
    wrap->addWidget(ArcadeHubWidgets::pill(
        QStringLiteral("Best streak ") + QString::number(snapshot ? snapshot->bestStreak() : 0), kStatsBlue));
    column->addWidget(pills);
    column->addWidget(ArcadeStatsPanels::practiceProgress(snapshot ? snapshot->practiceXp() : 0));

    column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Your mission milestones")));
    bool anyMilestone = false;
    for (const ArcadeCategoryProgress &entry : ArcadeStatsService::categoryProgress(rounds, language)) {
        if (entry.count <= 0)
            continue;
        anyMilestone = true;
        column->addWidget(ArcadeStatsPanels::milestonePanel(entry.category, entry.count));
    }
    if (!anyMilestone)
        column->addWidget(ArcadeHubWidgets::empty(QStringLiteral("Complete a mission to begin your first milestone.")));

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *skills = new SpaceButton(QStringLiteral("My Skills"), dashboardIcon(DashboardIcon::assessment, Qt::white),
                                   kStatsGold, 16, goTo(ArcadePlatformPage::skills), buttons);
    skills->setObjectName(QStringLiteral("hub-stats-skills"));
    auto *badges = new SpaceButton(QStringLiteral("Badges"), dashboardIcon(DashboardIcon::trophy, Qt::white), kStatsLavender,
                                   16, goTo(ArcadePlatformPage::achievements), buttons);
    badges->setObjectName(QStringLiteral("hub-stats-badges"));
    row->addWidget(skills, 1);
    row->addWidget(badges, 1);
    column->addWidget(buttons);

    column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Personal bests")));
    const QList<ArcadeGameSession> bests =
        snapshot ? ArcadeStatsPanels::personalBests(*snapshot, kBests) : QList<ArcadeGameSession>();
    if (bests.isEmpty())
        column->addWidget(ArcadeHubWidgets::empty(QStringLiteral("Your first completed mission will start your story.")));
    else
        column->addWidget(statsTileList(bests, true));

    column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Recent missions")));
    if (rounds.isEmpty())
        column->addWidget(ArcadeHubWidgets::empty(QStringLiteral("Ready for your first mission?")));
    else
        column->addWidget(statsTileList(ArcadeStatsPanels::recentRounds(rounds, kRecent), false));
    column->addWidget(arcadeLabel(QStringLiteral("This device’s Arcade history. Account XP and Revez stay in your "
                                                 "existing Kestrova rewards account."),
                                  nullptr, QStringLiteral("hub-stats-device-note"),
                                  lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 12px;"))));
}

