#pragma once

#include "arcade/platform/models/developmental_progress.h"

#include <QList>
#include <QString>

class QWidget;

// Blocks of the hub's stats page that need nothing but their inputs.
namespace ArcadeStatsBlocks {

inline const QString kChooseSkill = QStringLiteral("Choose a skill to begin exploring.");

// "My Progress": one row per progress row of `language`, in the rows' order. The invitation to
// choose a skill shows only when there are no rows at all, in any language.
QWidget *developmentalProgress(const QList<DevelopmentalProgress> &rows, const QString &language);
// "<STATUS> · <step label> · <n> rounds · <LANG>".
QString progressLine(const DevelopmentalProgress &row);
// The practice level of `practiceXp`, the XP still to go, a bar and the note on what it tracks.
QWidget *practiceProgress(qint64 practiceXp);

} // namespace ArcadeStatsBlocks
