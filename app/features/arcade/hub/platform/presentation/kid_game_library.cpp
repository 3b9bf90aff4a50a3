/*
 * Builds a child's game page: a header with section chips, one grid of tiles per section, and a
 * foldable list of games still to come. Most setters store their value and call rebuild(), which
 * discards everything in m_body and creates it again from the entries, the filters and the
 * language. The language row, the journey and the showcase lie outside m_body and are handled
 * separately. Scroll position and the fold state live in a static map, so they outlast a single
 * page object.
 */
#include "features/arcade/hub/platform/presentation/kid_game_library.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// ---- grid ----

KidGameGrid::KidGameGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult heightForWidth() only when the size policy announces it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int KidGameGrid::columnsFor(int width, double scale)
{
    // Large text gets fewer, wider columns, one per full 460 px: 1000 px gives 2, while 300 px
    // gives 0 and is raised to 1.
    if (largeText(scale))
        return std::clamp(int(std::floor(width / 460.0)), 1, 3);
    if (width >= 1200)
        return 4;
    if (width >= 850)
        return 3;
    if (width >= 540)
        return 2;
    return 1;
}

double KidGameGrid::tileHeightFor(int width, int columns, double scale)
{
    // On top of two thirds of the tile's width comes room that grows with the text scale. One
    // column of 300 px at scale 1, without large text, gives 300 / 1.5 + 116 + 76 = 392.
    const double extra = largeText(scale) ? 140 * scale + 80 : 116 * scale + 76;
    return (width - kSpacing * (columns - 1)) / double(columns) / 1.5 + extra;
}

void KidGameGrid::addTile(KidGameTile *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    // The tile is positioned now because adding it need not cause a resize. updateGeometry() then
    // tells the surrounding layout that the grid may need another row.
    place();
    updateGeometry();
}

int KidGameGrid::columns() const
{
    return columnsFor(width(), textScaleFactor(this));
}

double KidGameGrid::tileHeight() const
{
    return tileHeightFor(width(), columns(), textScaleFactor(this));
}

int KidGameGrid::heightForWidth(int width) const
{
    // Without this, zero rows would count minus one gap and give a negative height.
    if (m_tiles.isEmpty())
        return 0;
    const double scale = textScaleFactor(this);
    const int columns = columnsFor(width, scale);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, with two gaps between them.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return int(std::ceil(rows * tileHeightFor(width, columns, scale) + (rows - 1) * kSpacing));
}

QSize KidGameGrid::sizeHint() const
{
    // A grid that has not been laid out yet may be very narrow, so the hint assumes at least 320
    // px.
    const int w = qMax(width(), 320);
    return {w, heightForWidth(w)};
}

void KidGameGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void KidGameGrid::place()
{
    const int columns = this->columns();
    const double height = tileHeight();
    const double tileWidth = (width() - kSpacing * (columns - 1)) / double(columns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Positions are computed in fractions and rounded only per tile, so rounding errors don't
        // add up across a row. With 3 columns, index 5 lands in row 1, column 2.
        const QRectF box(column * (tileWidth + kSpacing), row * (height + kSpacing), tileWidth, height);
        m_tiles[i]->setGeometry(box.toRect());
    }
}

// ---- library ----

namespace {

// A chosen chip's text is bold and wider: the chip keeps room for that, measured in the font the
// look gives it (known only once it is polished, so read whenever the layout asks).
class LibraryChip : public QPushButton
{
public:
    // m_plain keeps the text as given for measuring, since the button's own text has passed
    // through literalAmpersands.
    LibraryChip(const QString &text, QWidget *parent) : QPushButton(literalAmpersands(text), parent), m_plain(text) {}

    // QPushButton's minimum is its size hint: both are the plain hint widened for the bold text
    // (the base class's own hint is called by name, never through these).
    QSize sizeHint() const override
    {
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        const QSize own = QPushButton::sizeHint();
        // The extra width is the 14 px padding on both sides and the two 1 px borders from
        // libraryChip's style sheet, plus 6 px to spare. Bold text of 80 px therefore asks for at
        // least 116 px. A change to that padding has to be made here as well.
        return {std::max(own.width(), QFontMetrics(bold).horizontalAdvance(m_plain) + 2 * 14 + 2 + 6), own.height()};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A family page's rule for every button names a 48 px minimum width, which a layout takes over
    // the hint: the strip squeezed its chips into the view and cut their words on both sides. Each
    // time a style sheet is applied the chip keeps its own width as its least.
    bool event(QEvent *event) override
    {
        // The base class goes first so that the new font is in place when the width is measured.
        const bool handled = QPushButton::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            setMinimumWidth(sizeHint().width());
        return handled;
    }

private:
    QString m_plain;
};

QPushButton *libraryChip(const QString &text, bool selected, const QString &objectName, QWidget *parent)
{
    auto *chip = new LibraryChip(text, parent);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    // The checked state comes from the caller's filters. There is no button group, because each
    // choice rebuilds the whole strip with fresh states.
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { color: white; background: %arcade.chip%; border: 1px solid "
                                 "%arcade.panelBorder%; border-radius: 16px;"
                                 " padding: 6px 14px; }"
                                 "QPushButton:checked { color: %arcade.onChip%; background: %zori.learning%; "
                                 "border-color: %zori.learning%; font-weight: 700; }")));
    return chip;
}

QWidget *libraryCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("kid-header"));
    // The id selector limits the card's background and border to this frame; a bare property list
    // would pass on to the widgets inside it.
    card->setStyleSheet(lookSheet(QStringLiteral("#kid-header { background: %arcade.kidCard%; border: 1px solid "
                                                 "%arcade.kidCardBorder%; border-radius: 22px; }")));
    return card;
}

} // namespace

QHash<QString, QVariant> &KidGameLibrary::pageMemory()
{
    // One map for the whole process, shared by all library pages and not written to disk. It holds
    // the scroll position and whether the coming-soon list is open.
    static QHash<QString, QVariant> memory;
    return memory;
}

KidGameLibrary::KidGameLibrary(std::optional<QList<PlayerCatalogueEntry>> entries, QString language,
                               OpenGame onOpenGame, bool preparing, std::optional<QString> error,
                               std::function<void()> onRetry, std::optional<QString> journeyLearnerId,
                               int journeyRevision, LanguageChange onLanguageChanged, QWidget *parent)
    : QWidget(parent), m_entries(entries ? *entries : mergePlayerCatalogue({})), m_language(std::move(language)),
      m_onOpenGame(std::move(onOpenGame)), m_preparing(preparing), m_error(std::move(error)),
      m_onRetry(std::move(onRetry)), m_journeyLearnerId(std::move(journeyLearnerId)),
      m_onLanguageChanged(std::move(onLanguageChanged))
{
    setObjectName(QStringLiteral("kid-game-library"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QString::fromLatin1(kScrollKey));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scope carries "af" or "en" and nothing else, while m_language keeps the code exactly as
    // the caller gave it.
    m_scope = new ArcadeInterfaceLanguage(m_language == QLatin1String("af") ? QStringLiteral("af") : QStringLiteral("en"),
                                          m_scroll, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scope);

    auto *page = new QWidget(m_scroll->viewport());
    page->setObjectName(QStringLiteral("kid-library-page"));
    setSeeThroughPage(m_scroll, page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(18);

    m_languageRow = new QWidget(page);
    m_languageRow->setObjectName(QStringLiteral("kid-language-row"));
    auto *languageLine = new QHBoxLayout(m_languageRow);
    languageLine->setContentsMargins(0, 0, 0, 0);
    languageLine->addStretch(1);
    column->addWidget(m_languageRow);
    placeLanguageButton();
    // The picker is created even without a handler; only its row is hidden, so a handler set later
    // just has to show it.
    m_languageRow->setVisible(bool(m_onLanguageChanged));
    if (m_journeyLearnerId) {
        m_journey = new ZoraluneJourney(*m_journeyLearnerId, [this](const QString &world) { openWorld(world); },
                                        journeyRevision, page);
        column->addWidget(m_journey);
    }
    m_body = new QWidget(page);
    m_body->setObjectName(QStringLiteral("kid-library-body"));
    column->addWidget(m_body);
    m_showcase = new UpcomingLearningShowcase(std::nullopt, page);
    column->addWidget(m_showcase);
    column->addStretch(1);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    const QVariant remembered = pageMemory().value(QString::fromLatin1(kScrollKey));
    // The value can't be applied yet: before the first layout the bar has no range and would clamp
    // it.
    if (remembered.isValid())
        m_pendingScroll = remembered.toInt();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // Waits until the page is tall enough. With 600 remembered, a maximum of 400 is passed
        // over and a maximum of 900 scrolls to 600 and ends the wait.
        if (m_pendingScroll && maximum >= *m_pendingScroll) {
            bar->setValue(*m_pendingScroll);
            m_pendingScroll.reset();
        }
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // While a restore is waiting, values caused by layout must not overwrite the remembered
        // position.
        if (!m_pendingScroll)
            pageMemory().insert(QString::fromLatin1(kScrollKey), value);
    });
    rebuild();
}

KidGameLibrary::~KidGameLibrary() = default;

void KidGameLibrary::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    // Stored first, because the new button and rebuild() both read m_language.
    m_language = language;
    m_scope->setCode(language == QLatin1String("af") ? QStringLiteral("af") : QStringLiteral("en"));
    placeLanguageButton();
    auto *column = static_cast<QVBoxLayout *>(m_showcase->parentWidget()->layout());
    // The position is read before the deletion, which takes the showcase out of the layout. The
    // cast above relies on the constructor giving the page a QVBoxLayout.
    const int at = column->indexOf(m_showcase);
    delete m_showcase;
    m_showcase = new UpcomingLearningShowcase(std::nullopt, m_body->parentWidget());
    column->insertWidget(at, m_showcase);
    rebuild();
}

void KidGameLibrary::setPreparing(bool preparing)
{
    if (preparing == m_preparing)
        return;
    m_preparing = preparing;
    // Tiles receive the preparing flag only when they are constructed, so they have to be built
    // again.
    rebuild();
}

void KidGameLibrary::setError(std::optional<QString> error, std::function<void()> onRetry)
{
    // There is no early return for an equal value here, since std::function objects can't be
    // compared. An empty error removes both the message and the retry button on the rebuild.
    m_error = std::move(error);
    m_onRetry = std::move(onRetry);
    rebuild();
}

void KidGameLibrary::setOnOpenGame(OpenGame onOpenGame)
{
    m_onOpenGame = std::move(onOpenGame);
    // Tiles are given a tap action only if a handler exists while they are built, so going from
    // none to some needs new tiles.
    rebuild();
}

void KidGameLibrary::setEntries(std::optional<QList<PlayerCatalogueEntry>> entries)
{
    m_entries = entries ? *entries : mergePlayerCatalogue({});
    rebuild();
}

void KidGameLibrary::setOnLanguageChanged(LanguageChange onLanguageChanged)
{
    m_onLanguageChanged = std::move(onLanguageChanged);
    // The picker sits outside m_body, so no rebuild is needed.
    m_languageRow->setVisible(bool(m_onLanguageChanged));
}

void KidGameLibrary::placeLanguageButton()
{
    // The button never changes its own face: a new language gets a new button.
    delete m_languageButton;
    m_languageButton = new ArcadeLanguageButton(m_language, [this](const QString &code) { selectLanguage(code); }, true,
                                                m_languageRow);
    m_languageRow->layout()->addWidget(m_languageButton);
}

void KidGameLibrary::setJourneyRevision(int revision)
{
    if (m_journey)
        m_journey->setRefreshToken(revision);
}

void KidGameLibrary::setJourneyLearnerId(const std::optional<QString> &learnerId, int revision)
{
    // Three cases follow: no learner removes the journey, an existing journey is updated in place,
    // and otherwise a new one is created.
    if (!learnerId) {
        if (m_journey) {
            // deleteLater() acts only once control is back in the event loop, so the journey is
            // hidden at once.
            m_journey->hide();
            m_journey->deleteLater();
            m_journey = nullptr;
        }
        m_journeyLearnerId.reset();
        return;
    }
    m_journeyLearnerId = learnerId;
    if (m_journey) {
        m_journey->setLearnerKey(*learnerId);
        m_journey->setRefreshToken(revision);
        return;
    }
    auto *column = static_cast<QVBoxLayout *>(m_body->parentWidget()->layout());
    m_journey = new ZoraluneJourney(*learnerId, [this](const QString &world) { openWorld(world); }, revision, m_body->parentWidget());
    // Inserting at the body's index puts the journey directly above the body, the place the
    // constructor gives it.
    column->insertWidget(column->indexOf(m_body), m_journey);
}

QList<PlayerCatalogueEntry> KidGameLibrary::shownEntries() const
{
    QList<PlayerCatalogueEntry> shown;
    for (const PlayerCatalogueEntry &entry : m_entries) {
        if (!entry.definition() || !entry.definition()->isLaunchable())
            continue;
        // A world id is matched against section names, so an id that names no section leaves the
        // list empty. The chosen m_section is deliberately not applied here: the chips are built
        // from this result and must go on offering the other sections.
        if (m_worldFilter && developmentalSectionName(entry.section()) != *m_worldFilter)
            continue;
        shown.append(entry);
    }
    return shown;
}

QList<DevelopmentalSection> KidGameLibrary::shownSections() const
{
    const QList<PlayerCatalogueEntry> shown = shownEntries();
    QList<DevelopmentalSection> sections;
    // Walking the fixed section list gives chips and headings that list's order, whatever the
    // order of the entries. Sections without a shown game drop out.
    for (DevelopmentalSection section : developmentalSections()) {
        if (std::any_of(shown.cbegin(), shown.cend(), [section](const PlayerCatalogueEntry &entry) { return entry.section() == section; }))
            sections.append(section);
    }
    return sections;
}

QList<ArcadeGameDefinition> KidGameLibrary::comingSoonGames() const
{
    QList<ArcadeGameDefinition> games;
    // Reads the repository rather than m_entries, so neither setEntries() nor an open world
    // changes this list.
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
        if (!game.isCheck && !game.isLaunchable())
            games.append(game);
    }
    return games;
}

QList<KidGameGrid *> KidGameLibrary::grids() const
{
    // The pointers are good only until the next rebuild(), which deletes these widgets.
    return m_body->findChildren<KidGameGrid *>();
}

QList<KidGameTile *> KidGameLibrary::tiles() const
{
    return m_body->findChildren<KidGameTile *>();
}

bool KidGameLibrary::comingSoonOpen() const
{
    return pageMemory().value(QString::fromLatin1(kComingSoonKey), false).toBool();
}

void KidGameLibrary::openWorld(const QString &worldId)
{
    m_worldFilter = worldId;
    // A section chosen earlier could lie outside the new world and leave the page without grids,
    // so it is cleared.
    m_section.reset();
    rebuild();
}

void KidGameLibrary::chooseSection(std::optional<DevelopmentalSection> section)
{
    // Choosing "all" also leaves the open world, whereas picking a section keeps the world filter
    // in force.
    if (!section)
        m_worldFilter.reset();
    m_section = section;
    rebuild();
}

void KidGameLibrary::selectLanguage(const QString &code)
{
    if (!m_onLanguageChanged)
        return;
    const bool afrikaans = m_language == QLatin1String("af");
    // The message is fixed now, in the language shown at the moment of the pick, before the change
    // can alter m_language.
    const QString message = afrikaans ? QStringLiteral("Jou taal kon nie gestoor word nie. Probeer weer.")
                                      : QStringLiteral("Could not save your language. Try again.");
    // The coroutine may still be running after this page is gone. It therefore gets a QPointer,
    // which turns null on deletion, and its own copies of the handler and the texts.
    ErrorZone::launch(runLanguageChange(QPointer<KidGameLibrary>(this), m_onLanguageChanged, code, message));
}

QCoro::Task<> KidGameLibrary::runLanguageChange(QPointer<KidGameLibrary> library, LanguageChange change, QString code,
                                                QString message)
{
    bool failed = false;
    // The call itself is inside the try as well, so a handler that throws before its first
    // suspension also counts as a failure.
    try {
        co_await change(code);
    } catch (...) {
        failed = true;
    }
    // The page may have been deleted or taken off screen during the wait, so this is checked
    // before it is used. Success shows nothing here; the new language arrives through
    // setLanguage().
    if (!failed || !library || !Navigator::isMounted(library))
        co_return;
    if (Navigator *navigator = Navigator::of(library))
        navigator->showSnackBar(message);
}

void KidGameLibrary::rebuild()
{
    // A widget accepts a new layout only after the old one is gone. Deleting a layout leaves its
    // widgets alive, hence the next step.
    delete m_body->layout();
    // Only direct children are listed, since each deletes its own descendants; a recursive list
    // would hold pointers already freed along the way.
    qDeleteAll(m_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    buildHeader(column);
    buildSections(column);
    // With a single section chosen the page shows that section alone.
    if (!m_section)
        buildComingSoon(column);
}

void KidGameLibrary::buildHeader(QVBoxLayout *column)
{
    const ArcadeCopy copy = ArcadeCopy::forLanguage(m_language);
    QWidget *card = libraryCard(m_body);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(20, 20, 20, 18);
    inner->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addWidget(new ArcadeSymbolView(ArcadeSymbol::rocket, QColor::fromRgba(ZoriColour::learning), 40, card), 0,
                        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = plainLabel(copy.text(QStringLiteral("kid.adventure")), card, QStringLiteral("kid-title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 800;"));
    texts->addWidget(title);
    QLabel *subtitle = plainLabel(copy.text(QStringLiteral("kid.choose")), card, QStringLiteral("kid-subtitle"));
    subtitle->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.haze%;")));
    texts->addWidget(subtitle);
    titleRow->addLayout(texts, 1);
    inner->addLayout(titleRow);

    if (m_error) {
        QLabel *error = plainLabel(*m_error, card, QStringLiteral("kid-error"));
        error->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.warning%;")));
        inner->addWidget(error);
        auto *retry = new QPushButton(copy.text(QStringLiteral("kid.retry")), card);
        retry->setObjectName(QStringLiteral("kid-retry"));
        // An error without a retry handler still shows the button, but disabled.
        retry->setEnabled(bool(m_onRetry));
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_onRetry)
                m_onRetry();
        });
        inner->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (m_preparing) {
        auto *bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("kid-preparing-bar"));
        // Minimum and maximum both at 0 make the bar a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        inner->addWidget(bar);
        QLabel *preparing = plainLabel(copy.text(QStringLiteral("kid.preparing")), card, QStringLiteral("kid-preparing"));
        preparing->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.haze%;")));
        inner->addWidget(preparing);
    }

    auto *chips = new QScrollArea(card);
    chips->setObjectName(QStringLiteral("kid-chips"));
    chips->setFrameShape(QFrame::NoFrame);
    chips->setWidgetResizable(true);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chips->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *strip = new QWidget(chips);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Checked only when neither filter is set. After openWorld() no chip is checked, because a
    // world filter is active and no section is chosen.
    QPushButton *all = libraryChip(copy.text(QStringLiteral("kid.all")), !m_section && !m_worldFilter,
                                   QStringLiteral("kid-chip-all"), strip);
    connect(all, &QPushButton::clicked, this, [this] { chooseSection(std::nullopt); });
    row->addWidget(all);
    for (DevelopmentalSection section : shownSections()) {
        QPushButton *chip = libraryChip(copy.section(section), m_section == section,
                                        QStringLiteral("kid-chip-") + developmentalSectionName(section), strip);
        connect(chip, &QPushButton::clicked, this, [this, section] { chooseSection(section); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    setSeeThroughPage(chips, strip);
    // The strip scrolls sideways only, so its height is fixed: a 40 px strip gives 54 px, which
    // leaves some height for the horizontal bar when it appears.
    chips->setFixedHeight(strip->sizeHint().height() + 14);
    inner->addWidget(chips);
    column->addWidget(card);
}

void KidGameLibrary::buildSections(QVBoxLayout *column)
{
    const ArcadeCopy copy = ArcadeCopy::forLanguage(m_language);
    const QList<PlayerCatalogueEntry> shown = shownEntries();
    for (DevelopmentalSection section : shownSections()) {
        if (m_section && *m_section != section)
            continue;
        QLabel *heading = plainLabel(copy.section(section), m_body,
                                     QStringLiteral("kid-section-") + developmentalSectionName(section));
        heading->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 800;"));
        column->addWidget(heading);
        auto *grid = new KidGameGrid(m_body);
        grid->setObjectName(QStringLiteral("kid-grid-") + developmentalSectionName(section));
        for (const PlayerCatalogueEntry &entry : shown) {
            if (entry.section() != section)
                continue;
            // A copy, because the tap action below captures it and must not depend on the entry
            // list it came from.
            const ArcadeGameDefinition game = *entry.definition();
            // Stays empty when there is no handler, so the tile can tell that it has no action.
            std::function<void()> onTap;
            if (m_onOpenGame)
                onTap = [this, game] {
                    // The handler is looked up at the time of the tap, not captured when the tile
                    // is built.
                    if (m_onOpenGame)
                        m_onOpenGame(game);
                };
            grid->addTile(new KidGameTile(game, copy.game(game), std::move(onTap), m_preparing, grid));
        }
        column->addWidget(grid);
    }
}

void KidGameLibrary::buildComingSoon(QVBoxLayout *column)
{
    const ArcadeCopy copy = ArcadeCopy::forLanguage(m_language);
    auto *section = new QFrame(m_body);
    section->setObjectName(QStringLiteral("kid-coming-soon-section"));
    auto *inner = new QVBoxLayout(section);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto *toggle = new QToolButton(section);
    toggle->setObjectName(QString::fromLatin1(kComingSoonKey));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggle->setText(copy.text(QStringLiteral("kid.comingSoon")) + QLatin1Char('\n') +
                    copy.text(QStringLiteral("kid.inDevelopment")));
    toggle->setStyleSheet(QStringLiteral("color: white; font-weight: 700; text-align: left;"));
    inner->addWidget(toggle);
    auto *rows = new QWidget(section);
    rows->setObjectName(QStringLiteral("kid-coming-soon-rows"));
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(8, 0, 8, 0);
    list->setSpacing(6);
    const QColor muted = QColor::fromRgba(ArcadeColour::haze);
    for (const ArcadeGameDefinition &game : comingSoonGames()) {
        auto *row = new QWidget(rows);
        row->setObjectName(QStringLiteral("kid-upcoming-") + game.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new ArcadeSymbolView(ArcadeSymbol::upcoming, muted, 20, row));
        QLabel *title = plainLabel(copy.game(game), row, QStringLiteral("kid-upcoming-title"));
        title->setStyleSheet(QStringLiteral("color: white;"));
        line->addWidget(title, 1);
        QLabel *soon = plainLabel(copy.text(QStringLiteral("comingSoon")), row);
        // The status stays on one line, and the title with its stretch factor takes the remaining
        // width and wraps if it must.
        soon->setWordWrap(false);
        soon->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.haze%;")));
        line->addWidget(soon);
        list->addWidget(row);
    }
    inner->addWidget(rows);
    const bool open = comingSoonOpen();
    // The remembered state is applied before the connection below exists, so building the list
    // doesn't write to the page memory.
    toggle->setChecked(open);
    rows->setVisible(open);
    // Using rows as the context object ends the connection when rows is deleted. Storing the state
    // on each toggle lets the next rebuild() restore it.
    connect(toggle, &QToolButton::toggled, rows, [rows](bool checked) {
        pageMemory().insert(QString::fromLatin1(kComingSoonKey), checked);
        rows->setVisible(checked);
    });
    column->addWidget(section);
}
