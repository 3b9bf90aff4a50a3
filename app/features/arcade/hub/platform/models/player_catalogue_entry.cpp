/*
 * Builds tiles of the game library from either a built-in game definition or a published listing
 * with its games, and merges both kinds into one ordered list. An entry holding m_definition is
 * built in, and the getters branch on that or on an empty game list. For a published entry,
 * skills, levels, difficulty and world are taken from its first game, while availability looks at
 * every game. The merge puts built-in games first and lets them win over published entries with
 * the same id.
 */
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/utils/json_read.h"

#include <QSet>

#include <algorithm>

// Leaves the listing, revision and games empty; the stored definition is what marks the entry as
// built in.
PlayerCatalogueEntry PlayerCatalogueEntry::bundled(const ArcadeGameDefinition &definition)
{
    PlayerCatalogueEntry entry;
    entry.m_id = definition.id;
    entry.m_definition = definition;
    entry.m_section = DevelopmentalCatalogue::byId(definition.id).section;
    return entry;
}

PlayerCatalogueEntry PlayerCatalogueEntry::published(QString id, DevelopmentalSection section, QVariantMap listing,
                                                     qint64 revision, QList<PublishedFactoryGame> games)
{
    PlayerCatalogueEntry entry;
    entry.m_id = std::move(id);
    entry.m_section = section;
    entry.m_listing = std::move(listing);
    entry.m_revision = revision;
    entry.m_games = std::move(games);
    return entry;
}

// A built-in game is asked through its catalogue record, whose own rule decides; the stored
// section is compared only for published entries.
bool PlayerCatalogueEntry::inSection(DevelopmentalSection section) const
{
    if (m_definition)
        return DevelopmentalCatalogue::byId(m_definition->id).inSection(section);
    return section == m_section;
}

bool PlayerCatalogueEntry::available(const QString &language) const
{
    if (!m_definition) {
        // std::all_of is true for an empty range, so without this check an entry with no games
        // would count as available in every language.
        if (m_games.isEmpty())
            return false;
        return std::all_of(m_games.cbegin(), m_games.cend(), [&language](const PublishedFactoryGame &game) {
            return game.game.languages().contains(language);
        });
    }
    return m_definition->isLaunchable() && (language == QLatin1String("en") || language == QLatin1String("af"));
}

std::optional<PublishedFactoryGame> PlayerCatalogueEntry::firstGame() const
{
    if (m_games.isEmpty())
        return std::nullopt;
    return m_games.constFirst();
}

QStringList PlayerCatalogueEntry::skills() const
{
    if (m_definition)
        return m_definition->skills;
    if (m_games.isEmpty())
        return {};
    return {m_games.constFirst().game.primarySkill()};
}

QList<int> PlayerCatalogueEntry::levels() const
{
    return m_games.isEmpty() ? QList<int>() : m_games.constFirst().levels.keys();
}

std::optional<int> PlayerCatalogueEntry::difficulty() const
{
    if (m_definition)
        return m_definition->minDifficulty;
    // The first key is the lowest because levels() is ascending: levels 2, 3 and 5 give 2.
    const QList<int> numbers = levels();
    if (numbers.isEmpty())
        return std::nullopt;
    return numbers.constFirst();
}

std::optional<ZoraluneWorld> PlayerCatalogueEntry::world() const
{
    // Both checks come before the first() calls below, which need a non-empty container.
    if (m_games.isEmpty() || m_games.constFirst().levels.isEmpty())
        return std::nullopt;
    return m_games.constFirst().levels.first().world();
}

qint64 PlayerCatalogueEntry::editorialOrder() const
{
    // A missing key yields an invalid variant and so 0, which sorts an entry without an order
    // ahead of one with order 1.
    const QVariant order = m_listing.value(QStringLiteral("editorialOrder"));
    return isIntegerVariant(order) ? order.toLongLong() : 0;
}

std::optional<QString> PlayerCatalogueEntry::credit() const
{
    const QVariant credit = m_listing.value(QStringLiteral("creatorCredit"));
    if (credit.typeId() != QMetaType::QString)
        return std::nullopt;
    return credit.toString();
}

QList<PlayerCatalogueEntry> mergePlayerCatalogue(const QList<PlayerCatalogueEntry> &published)
{
    QList<PlayerCatalogueEntry> library;
    QSet<QString> builtIn;
    for (const ArcadeGameDefinition &definition : ArcadeGameRepository::all()) {
        // Checks are skipped before their ids are recorded, so only listed games block a published
        // id.
        if (definition.isCheck)
            continue;
        library.append(PlayerCatalogueEntry::bundled(definition));
        builtIn.insert(definition.id);
    }
    QList<PlayerCatalogueEntry> kept;
    QSet<QString> keptIds;
    for (const PlayerCatalogueEntry &entry : published) {
        // The first entry with an id wins, in the order given and before sorting. For b with order
        // 2, a with order 2, then b with order 1, the last is dropped and the result is a, b.
        if (builtIn.contains(entry.id()) || keptIds.contains(entry.id()))
            continue;
        keptIds.insert(entry.id());
        kept.append(entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const PlayerCatalogueEntry &a, const PlayerCatalogueEntry &b) {
        return a.editorialOrder() != b.editorialOrder() ? a.editorialOrder() < b.editorialOrder() : a.id() < b.id();
    });
    return library + kept;
}
