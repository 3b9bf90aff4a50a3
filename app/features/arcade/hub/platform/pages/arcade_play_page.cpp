/*
 * Lists the arcade games by section, under a search field and a row of section chips. Typing and
 * chip clicks change only the shared ArcadePlatformScreenState. Its changed signal leads to
 * refresh(), which reads the query and section back into the controls and rebuilds the headings
 * and grids from sections(). The controls are built once in the constructor, and only the section
 * column is replaced on a change.
 */
#include "features/arcade/hub/platform/pages/arcade_play_page.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/wrap_layout.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only the searched text is lowered, so `query` must already be in lower case. An override
// replaces the game's own title or summary here, so the replaced wording is not found. The spaces
// keep the parts apart: a title ending in "sun" before a summary starting with "set" does not
// match "sunset".
bool matches(const ArcadeGameDefinition &game, const DevelopmentalActivity &activity, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString text = activity.titleOverride.value_or(game.title) + QLatin1Char(' ') +
                         activity.summaryOverride.value_or(game.description) + QLatin1Char(' ') + activity.facet;
    return text.toLower().contains(query);
}

} // namespace

// Works in two passes: the first collects the ids of the games that pass the filters, the second
// walks the merged catalogue and sorts those games into sections. The order of the games therefore
// comes from the catalogue, not from the repository.
ArcadePlayPage::Sections ArcadePlayPage::sections(const std::optional<DevelopmentalSection> &section,
                                                  const QString &query, bool missionChoice)
{
    QSet<QString> candidates;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
        // Checks are left out in both modes. A mission choice also drops each game that is not
        // among the mission games.
        if (game.isCheck || (missionChoice && !arcade_launch_games::missionGames().contains(game.id)))
            continue;
        const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(game.id);
        if (section && !activity.inSection(*section))
            continue;
        if (matches(game, activity, query))
            candidates.insert(game.id);
    }
    // Built on the first call from an empty list and reused by later calls, so it does not change
    // while the program runs.
    static const QList<PlayerCatalogueEntry> merged = mergePlayerCatalogue({});
    Sections result;
    for (DevelopmentalSection shown : developmentalSections()) {
        if (section && shown != *section)
            continue;
        QList<ArcadeGameDefinition> games;
        for (const PlayerCatalogueEntry &entry : merged) {
            // With no section chosen, a game appears once, under its main section. With one
            // chosen, the wider inSection() test also admits games listed there in addition to
            // their main section.
            const bool belongs = section ? entry.inSection(shown) : entry.section() == shown;
            if (belongs && entry.definition() && candidates.contains(entry.id()))
                games.append(*entry.definition());
        }
        // Sections without games are dropped, so no heading stands alone. When nothing matches,
        // the result is empty.
        if (!games.isEmpty())
            result.append({shown, games});
    }
    return result;
}

ArcadePlayPage::ArcadePlayPage(ArcadePlatformScreenState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("hub-play"));
    const ArcadePlatformInputs &inputs = state.inputs();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(12);
    // The journey is left out for a mission choice or when a wallet loader is given, which is why
    // refresh() tests m_journey before using it.
    if (!inputs.walletLoader && !inputs.missionChoice) {
        // The callback holds a guarded pointer and does nothing once the state is gone.
        QPointer<ArcadePlatformScreenState> owner(&state);
        m_journey = new ZoraluneJourney(
            inputs.playerKey,
            [owner](const QString &name) {
                if (!owner)
                    return;
                // A name that matches no section leaves this empty, which selects all sections.
                std::optional<DevelopmentalSection> named;
                for (DevelopmentalSection candidate : developmentalSections()) {
                    if (developmentalSectionName(candidate) == name)
                        named = candidate;
                }
                // Clears the search as well, since an old query could hide games of the section
                // just picked.
                owner->setQuery(QString());
                owner->setSection(named);
            },
            state.generation(), this);
        column->addWidget(m_journey);
    }
    column->addWidget(
        inputs.missionChoice
            ? ArcadeHubWidgets::heading(QStringLiteral("Play your assigned mission"),
                                        QStringLiteral("These games can count for this assigned mission. Revez follows "
                                                        "normal rules; return to Family to confirm Stars."))
            : ArcadeHubWidgets::heading(QStringLiteral("Find your next mission"),
                                        QStringLiteral("Choose a skill. Discover something new.")));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("hub-play-search"));
    m_search->setPlaceholderText(QStringLiteral("Search games"));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(
        lookSheet(QStringLiteral("QLineEdit { background: %arcade.tile%; border: none; border-radius: 16px; "
                                 "padding: 10px 14px; color: white; }")));
    // Set before the signal is connected, so filling in the stored query is not sent back to the
    // state as typing.
    m_search->setText(state.query());
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_state.setQuery(text); });
    column->addWidget(m_search);

    auto *chipRow = new QWidget(this);
    chipRow->setObjectName(QStringLiteral("hub-play-chips"));
    auto *chips = new WrapLayout(chipRow, 6, WrapLayout::LineAlign::start, 4);
    const auto addChip = [this, chipRow, chips](std::optional<DevelopmentalSection> section) {
        auto *chip = new QToolButton(chipRow);
        chip->setObjectName(QStringLiteral("hub-play-chip"));
        // The look's chip, whose chosen state is filled.
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        // refresh() finds the chip's section again through this name. The empty name stands for
        // "All".
        chip->setProperty("section", section ? developmentalSectionName(*section) : QString());
        connect(chip, &QToolButton::clicked, this, [this, section, chip] {
            // A checkable button has already toggled itself when clicked arrives. This puts it
            // back to what the state says, so clicking the chosen chip cannot leave it unchecked,
            // and refresh() moves the mark when the section changes.
            chip->setChecked(m_state.section() == section);
            m_state.setSection(section);
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    };
    addChip(std::nullopt);
    for (DevelopmentalSection section : developmentalSections())
        addChip(section);
    column->addWidget(chipRow);

    m_refresh = ArcadeHubWidgets::catalogueRefresh(state.copy(this));
    m_refresh->setParent(this);
    column->addWidget(m_refresh, 0, Qt::AlignRight);

    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("hub-play-sections"));
    m_sectionColumn = new QVBoxLayout(m_sections);
    m_sectionColumn->setContentsMargins(0, 0, 0, 0);
    // The headings bring their own 12 pixel margins above and below.
    m_sectionColumn->setSpacing(0);
    column->addWidget(m_sections);
    column->addStretch(1);
    connect(&state, &ArcadePlatformScreenState::changed, this, &ArcadePlayPage::refresh);
    // The first call fills in the chip texts and the sections, which the constructor leaves empty.
    refresh();
}

ZoraluneJourney *ArcadePlayPage::journey() const
{
    return m_journey;
}

void ArcadePlayPage::refresh()
{
    const ArcadeCopy copy = m_state.copy(this);
    const std::optional<DevelopmentalSection> &chosen = m_state.section();
    if (m_journey)
        m_journey->setRefreshToken(m_state.generation());
    // Only the journey clears the search behind the field's back.
    if (m_search->text().trimmed().toLower() != m_state.query()) {
        // Without the blocker setText() would call setQuery() from inside this refresh. The
        // comparison above ignores case and outer spaces, so typing "Sun " against a stored "sun"
        // does not rewrite the field and the cursor stays put.
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_state.query());
    }
    for (QToolButton *chip : std::as_const(m_chips)) {
        const QString name = chip->property("section").toString();
        // Stays empty for the "All" chip, which then compares equal to a state with no chosen
        // section.
        std::optional<DevelopmentalSection> section;
        for (DevelopmentalSection candidate : developmentalSections()) {
            if (developmentalSectionName(candidate) == name)
                section = candidate;
        }
        // The texts are set on each refresh so that they follow the current copy. An "&" in a
        // section name is shown as such and not taken as a shortcut marker.
        chip->setText(literalAmpersands(section ? copy.section(*section) : QStringLiteral("All")));
        chip->setChecked(section == chosen);
    }
    m_refresh->setText(ArcadeHubWidgets::catalogueRefreshText(copy));
    // The column holds only headings and grids, so it can be emptied whole. The refresh may come
    // from a card's own click, which the deferred deletion allows.
    ArcadeHubWidgets::clear(m_sectionColumn);
    ArcadeCardContext context;
    context.copy = copy;
    context.section = chosen;
    // Cards keep this value as it is now, so they stop or start reacting only through the next
    // rebuild.
    context.busy = m_state.busy();
    QPointer<ArcadePlatformScreenState> owner(&m_state);
    context.open = [owner](const ArcadeGameDefinition &game) {
        // Checks the live state again because the card's own busy flag dates from when it was
        // built. The state may also be gone, or have no openDetail set.
        if (owner && !owner->busy() && owner->openDetail)
            owner->openDetail(game);
    };
    for (const auto &[section, games] : sections(chosen, m_state.query(), m_state.inputs().missionChoice)) {
        QLabel *heading = plainLabel(copy.section(section), m_sections, QStringLiteral("hub-play-section"));
        // Heading and grid carry the same section name, which ties the two together apart from the
        // displayed text.
        heading->setProperty("section", developmentalSectionName(section));
        heading->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 800; "
                                              "margin-top: 12px; margin-bottom: 12px;"));
        m_sectionColumn->addWidget(heading);
        QWidget *grid = ArcadeHubWidgets::gameGrid(games, context);
        // The grid is made without a parent, so it is handed to the sections widget before it is
        // placed.
        grid->setParent(m_sections);
        grid->setProperty("section", developmentalSectionName(section));
        m_sectionColumn->addWidget(grid);
    }
}
