#include "features/arcade/hub/platform/pages/arcade_stats_panels.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr QRgb kBarTrack = ArcadeColour::statsTrack;

QString statusLabel(const QString &stored)
{
    for (DevelopmentalStatus status : {DevelopmentalStatus::exploring, DevelopmentalStatus::practising,
                                       DevelopmentalStatus::consistent, DevelopmentalStatus::ready}) {
        if (developmentalStatusName(status) == stored)
            return developmentalStatusLabel(status);
    }
    return stored.toUpper();
}

} // namespace

namespace ArcadeStatsPanels {

QString progressLine(const DevelopmentalProgress &row)
{
    const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(row.gameId());
    return statusLabel(row.value(QStringLiteral("status")).toString()) + QStringLiteral(" · ") +
           activity.stepLabel(row.selectedStep()) + QStringLiteral(" · ") + QString::number(row.evidenceCount()) +
           QStringLiteral(" rounds · ") + row.language().toUpper();
}

QWidget *developmentalProgress(const QList<DevelopmentalProgress> &rows, const QString &language)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("hub-stats-progress"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(arcadeLabel(QStringLiteral("My Progress"), block, QStringLiteral("hub-stats-progress-title"),
                                  QStringLiteral("color: white; font-size: 24px; font-weight: 800;")));
    column->addWidget(arcadeLabel(QStringLiteral("Your practice is saved separately for each skill and language."),
                                  block, QStringLiteral("hub-stats-progress-intro"),
                                  lookSheet(QStringLiteral("color: %arcade.dusk%;"))));
    if (rows.isEmpty())
        column->addWidget(arcadeLabel(kChooseSkill, block, QStringLiteral("hub-stats-choose"),
                                      lookSheet(QStringLiteral("color: %arcade.lavender%;"))));
    for (const DevelopmentalProgress &row : rows) {
        if (row.language() != language)
            continue;
        const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(row.gameId());
        auto *entry = new QWidget(block);
        entry->setObjectName(QStringLiteral("hub-stats-progress-row"));
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(2);
        lines->addWidget(arcadeLabel(activity.titleOverride.value_or(activity.game.title), entry,
                                     QStringLiteral("hub-stats-progress-name"),
                                     QStringLiteral("color: white; font-weight: 700;")));
        lines->addWidget(arcadeLabel(progressLine(row), entry, QStringLiteral("hub-stats-progress-line"),
                                     lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 12px;"))));
        column->addWidget(entry);
    }
    return block;
}

QWidget *practiceProgress(qint64 practiceXp)
{
    const ArcadeLevelProgress level = ArcadeProgressionService::levelForXp(practiceXp);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("hub-practice-progress"));
    panel->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#hub-practice-progress { background: %arcade.tile%; border-radius: 16px; }")));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(arcadeLabel(QStringLiteral("Practice level ") + QString::number(level.level) +
                                      QStringLiteral(" · ") + level.name,
                                  panel, QStringLiteral("hub-practice-level"),
                                  QStringLiteral("color: white; font-weight: 800;")));
    column->addWidget(arcadeLabel(
        QString::number(level.xp) + QStringLiteral(" practice XP · ") + QString::number(level.nextLevelXp - level.xp)
            + QStringLiteral(" to your next practice level"),
        panel, QStringLiteral("hub-practice-xp"), lookSheet(QStringLiteral("color: %arcade.dusk%;"))));
    column->addWidget(arcadeBar(level.fraction(), QColor::fromRgba(ArcadeColour::mint), QColor(kBarTrack), 8,
                                QStringLiteral("hub-practice-bar"), panel));
    column->addWidget(
        arcadeLabel(QStringLiteral("Practice XP tracks these missions. Account XP and spendable Revez use "
                                   "your existing verified rewards."),
                    panel, QStringLiteral("hub-practice-note"),
                    lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 12px;"))));
    return panel;
}

QString milestoneLine(int missions)
{
    return QString::number(missions) + (missions == 1 ? QStringLiteral(" mission · ") : QStringLiteral(" missions · ")) +
           QString::number(5 - missions % 5) +
           QStringLiteral(" to your ") + QString::number(missions / 5 * 5 + 5) + QStringLiteral("-mission milestone");
}

QWidget *milestonePanel(ArcadeCategory category, int missions)
{
    const QColor colour = arcadeCategoryColour(category);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("hub-milestone"));
    panel->setProperty("category", arcadeCategoryName(category));
    panel->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#hub-milestone { background: %arcade.tile%; border-radius: 16px; }")));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(arcadeLabel(arcadeCategoryLabel(category), panel, QStringLiteral("hub-milestone-name"),
                                  QStringLiteral("color: white; font-weight: 800;")));
    column->addWidget(arcadeLabel(milestoneLine(missions), panel, QStringLiteral("hub-milestone-line"),
                                  lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 12px;"))));
    column->addWidget(arcadeBar(double(missions % 5) / 5.0, colour, QColor(kBarTrack), 8,
                                QStringLiteral("hub-milestone-bar"), panel));
    return panel;
}

QList<ArcadeGameSession> personalBests(const ArcadePlatformSnapshot &snapshot, int limit)
{
    // The snapshot keys its bests by comparison key; the page lists them by first appearance.
    const QMap<QString, ArcadeGameSession> bests = snapshot.personalBests();
    QList<ArcadeGameSession> ordered;
    QSet<QString> seen;
    for (const ArcadeGameSession &round : snapshot.sessions()) {
        if (ordered.size() >= limit)
            break;
        const QString key = round.comparisonKey();
        const auto best = bests.constFind(key);
        if (best == bests.cend() || seen.contains(key))
            continue;
        seen.insert(key);
        ordered.append(*best);
    }
    return ordered;
}

QList<ArcadeGameSession> recentRounds(const QList<ArcadeGameSession> &sessions, int limit)
{
    QList<ArcadeGameSession> recent;
    for (qsizetype i = sessions.size() - 1; i >= 0 && recent.size() < limit; --i)
        recent.append(sessions[i]);
    return recent;
}

} // namespace ArcadeStatsPanels
