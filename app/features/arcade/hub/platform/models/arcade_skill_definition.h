#pragma once

#include <QList>
#include <QString>

#include <optional>

// One skill of the built-in skill catalogue: the keys of a round's skill results.
struct ArcadeSkillDefinition
{
    QString id;
    QString label;

    bool operator==(const ArcadeSkillDefinition &) const = default;

    // The 29 skills in catalogue order.
    static const QList<ArcadeSkillDefinition> &all();
    // Exact, case-sensitive; none for an id outside the catalogue.
    static std::optional<ArcadeSkillDefinition> byId(const QString &id);
};
