#pragma once

#include "features/arcade/hub/platform/models/arcade_category.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/models/developmental_progress.h"

#include <QList>
#include <QString>

class ArcadePlatformSnapshot;
class QWidget;

// Blocks of the hub's stats page that need nothing but their inputs.
namespace ArcadeStatsPanels {

inline const QString kChooseSkill = QStringLiteral("Choose a skill to begin exploring.");

// "My Progress": one row per progress row of `language`, in the rows' order. The invitation to
// choose a skill shows only when there are no rows at all, in any language.
QWidget *developmentalProgress(const QList<DevelopmentalProgress> &rows, const QString &language);
// "<STATUS> · <step label> · <n> rounds · <LANG>".
QString progressLine(const DevelopmentalProgress &row);
// The practice level of `practiceXp`, the XP still to go, a bar and the note on what it tracks.
QWidget *practiceProgress(qint64 practiceXp);

// "<n> missions · <left> to your <next>-mission milestone", milestones every five missions.
QString milestoneLine(int missions);
// One category's milestone panel: its label, the line and a bar at (n mod 5) / 5 in its colour.
QWidget *milestonePanel(ArcadeCategory category, int missions);

// The snapshot's personal bests in the order their groups first occur among the saved rounds, at
// most `limit` of them.
QList<ArcadeGameSession> personalBests(const ArcadePlatformSnapshot &snapshot, int limit = 8);
// The last `limit` saved rounds, newest first.
QList<ArcadeGameSession> recentRounds(const QList<ArcadeGameSession> &sessions, int limit = 12);

} // namespace ArcadeStatsPanels
