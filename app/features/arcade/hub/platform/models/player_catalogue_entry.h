#pragma once

#include "features/arcade/hub/factory/published_factory_game.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One tile of the player's game library: a built-in game, or an entry published from the content
// factory with its games.
class PlayerCatalogueEntry
{
public:
    static PlayerCatalogueEntry bundled(const ArcadeGameDefinition &definition);
    static PlayerCatalogueEntry published(QString id, DevelopmentalSection section, QVariantMap listing,
                                          qint64 revision, QList<PublishedFactoryGame> games = {});

    const QString &id() const { return m_id; }
    // A built-in entry's game; none for a published entry.
    const std::optional<ArcadeGameDefinition> &definition() const { return m_definition; }
    const QVariantMap &listing() const { return m_listing; }
    std::optional<qint64> revision() const { return m_revision; }
    // A published entry's games; empty for a built-in entry.
    const QList<PublishedFactoryGame> &games() const { return m_games; }
    // The first published game, if any.
    std::optional<PublishedFactoryGame> firstGame() const;
    // Skill ids, primary skill first: a built-in game's skills, or a published entry's first game's
    // primary skill (TypeError when that is not text).
    QStringList skills() const;
    // A published entry's first game's level numbers, ascending; empty for a built-in entry.
    QList<int> levels() const;
    // The lowest level: a built-in game's lowest difficulty, the first of a published entry's
    // levels, none for a published entry without levels.
    std::optional<int> difficulty() const;
    // The world of a published entry's first game's first level (FormatException from the world
    // registry); none for a built-in entry and for a published entry without a level.
    std::optional<ZoraluneWorld> world() const;

    DevelopmentalSection section() const { return m_section; }
    bool inSection(DevelopmentalSection section) const;
    // A built-in entry: launchable and "en" or "af". A published entry: it has games and every one
    // lists the language in its "languages".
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
    QList<PublishedFactoryGame> m_games;
};

// The built-in library games (not checks, planned ones included) in catalogue order, then the
// published entries whose ids are not built in, one per id, by editorial order then id.
QList<PlayerCatalogueEntry> mergePlayerCatalogue(const QList<PlayerCatalogueEntry> &published);
