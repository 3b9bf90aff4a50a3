#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A built-in practice plan: a fixed sequence of games played as one pack session.
struct SkillPackDefinition
{
    QString id;
    // English texts; screens localise them through the arcade text table.
    QString title;
    QString description;
    // The name of the ArcadeCategory the pack trains.
    QString category;
    // The check offered with the pack, if any.
    std::optional<QString> checkId;
    QStringList skillLabels;
    // Play order; a game may come twice. The position is a round's packActivityIndex.
    QStringList games;
    int sessionsPerWeek = 3;

    bool operator==(const SkillPackDefinition &) const = default;
};

// The five built-in packs in lookup order.
const QList<SkillPackDefinition> &skillPacks();
std::optional<SkillPackDefinition> skillPackById(const QString &id);
