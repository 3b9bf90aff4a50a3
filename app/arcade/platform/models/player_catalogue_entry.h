#pragma once

#include "arcade/platform/data/arcade_game_definition.h"
#include "arcade/platform/models/developmental_activity.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One tile of the player's game library: a built-in game, or an entry published from the content
// factory (its games are added where the published game type lives).
class PlayerCatalogueEntry
{
public:
    static PlayerCatalogueEntry bundled(const ArcadeGameDefinition &definition);
    static PlayerCatalogueEntry published(QString id, DevelopmentalSection section, QVariantMap listing,
                                          qint64 revision);

    const QString &id() const { return m_id; }
    // A built-in entry's game; none for a published entry.
    const std::optional<ArcadeGameDefinition> &definition() const { return m_definition; }
    const QVariantMap &listing() const { return m_listing; }
    std::optional<qint64> revision() const { return m_revision; }

    DevelopmentalSection section() const { return m_section; }
    bool inSection(DevelopmentalSection section) const;
    // A built-in entry: launchable and "en" or "af".
    bool available(const QString &language) const;
    // The listing's integer "editorialOrder", else 0.
    qint64 editorialOrder() const;
    // The listing's text "creatorCredit".
    std::optional<QString> credit() const;

    bool operator==(const PlayerCatalogueEntry &) const = default;

private:
    PlayerCatalogueEntry() = default;

    QString m_id;
    DevelopmentalSection m_section = DevelopmentalSection::language;
    std::optional<ArcadeGameDefinition> m_definition;
    QVariantMap m_listing;
    std::optional<qint64> m_revision;
};

// The built-in library games (not checks, planned ones included) in catalogue order, then the
// published entries whose ids are not built in, one per id, by editorial order then id.
QList<PlayerCatalogueEntry> mergePlayerCatalogue(const QList<PlayerCatalogueEntry> &published);
