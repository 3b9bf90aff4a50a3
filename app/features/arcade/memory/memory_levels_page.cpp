/*
 * Shows the memory game's level page and runs the games started from it. The controller reads a
 * progress snapshot from its store and emits changed, and the page answers by building a new view
 * from that snapshot instead of updating widgets in place. Taps travel back through callbacks to
 * openLevel() and setCardMode(), which ignore calls while either of them is busy. openLevel()
 * reaches the game through openScreen, which the page sets to pushScreen(). Controller and page
 * can go away during a wait, so coroutines check for that before they touch members again.
 */
#include "features/arcade/memory/memory_levels_page.h"

#include "core/error_zone.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/flagship_text.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

const QString MemoryLevelsPageController::kCardModeFailed =
    QStringLiteral("Could not save your card choice. Please try again.");

namespace {

// Sets the number of tiles and the upper limit of playLevel(). The intro text and the "/ 20"
// figure spell the number out, so they have to change along with it.
constexpr int kMlpLevels = 20;

// Plain text keeps markup characters literal, which matters for the greeting, where the player's
// name is inserted. An empty name leaves the label without an object name.
QLabel *mlpText(const QString &text, double size, QFont::Weight weight, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(memory_look::font(size, weight, parent));
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// The controller.

MemoryLevelsPageController::MemoryLevelsPageController(std::optional<QString> studentSlug, bool localPracticeOnly,
                                                       QObject *parent)
    : QObject(parent), m_studentSlug(std::move(studentSlug)), m_localPracticeOnly(localPracticeOnly)
{
}

// The store doubles as the mark that the controller has started, so a second call does nothing.
// Later reads go straight to load().
void MemoryLevelsPageController::start()
{
    if (m_store)
        return;
    m_store.emplace(m_studentSlug.value_or(QString()).trimmed(), m_localPracticeOnly);
    ErrorZone::launch(load(), this);
}

// Serves the first read, the retry button, the refresh after a game and the refresh after a card
// change. A failed read keeps the previous snapshot and sets m_loadFailed, which makes the page
// show its failure panel.
QCoro::Task<> MemoryLevelsPageController::load()
{
    if (!m_store)
        co_return;
    QPointer<MemoryLevelsPageController> self = this;
    // The copy lives in the coroutine, so the read does not depend on the controller's m_store
    // while it is suspended.
    const MemoryProgressStore store = *m_store;
    std::optional<MemoryProgressSnapshot> read;
    // An exception is not passed on: read stays empty, and that is what turns into m_loadFailed
    // below.
    try {
        read = co_await store.read();
    } catch (...) {
    }
    // self has to be tested first, because m_mounted is a member and cannot be read once the
    // controller is gone.
    if (!self || !m_mounted)
        co_return;
    // This method does not set m_loading again, so later reads leave the current view in place
    // until they finish.
    m_loading = false;
    m_loadFailed = !read;
    if (read)
        m_snapshot = *read;
    Q_EMIT changed();
}

// A checkpoint for the chosen card mode comes before the highest unlocked level: with level 7
// unlocked and level 4 saved, the result is 4. The clamp turns a checkpoint without a usable
// level, which reads as 0, into 1, and an unlocked level of 21 into 20.
int MemoryLevelsPageController::playLevel() const
{
    int level = m_snapshot.highestUnlocked;
    if (const std::optional<QVariantMap> saved = m_snapshot.checkpointFor(m_snapshot.cardMode))
        level = saved->value(QStringLiteral("level")).toInt();
    return std::clamp(level, 1, kMlpLevels);
}

// Uses the same lookup as playLevel(), so the word Continue on the play button goes with a level
// taken from a checkpoint.
bool MemoryLevelsPageController::continues() const
{
    return m_snapshot.checkpointFor(m_snapshot.cardMode).has_value();
}

// Plays a chain of levels: open a screen, wait until it closes, reload the progress, then go on
// with the level the result names. If level 3 closes with nextLevel 4, level 4 opens without
// another tap. m_opening stays set for the whole chain, so taps on the page are ignored meanwhile.
QCoro::Task<> MemoryLevelsPageController::openLevel(int level)
{
    if (m_opening || m_savingMode || level > m_snapshot.highestUnlocked || !openScreen)
        co_return;
    QPointer<MemoryLevelsPageController> self = this;
    m_opening = true;
    Q_EMIT changed();
    // Held for the whole chain, because load() replaces the snapshot between games. The
    // checkpoint, in contrast, is looked up again for each screen.
    const MemoryCardMode mode = m_snapshot.cardMode;
    std::optional<int> next = level;
    // The exception is kept so that m_opening can be cleared before it is passed on.
    std::exception_ptr failure;
    try {
        while (next && self && m_mounted) {
            const QVariant closed = co_await openScreen(*next, mode, m_snapshot.checkpointFor(mode));
            if (!self || !m_mounted)
                co_return;
            // The game works on the same stored progress, so it is read again before the next
            // screen asks for its checkpoint and before the page shows new unlocks.
            co_await load();
            if (!self || !m_mounted)
                co_return;
            // A screen that closes with any other value, such as an empty QVariant, ends the
            // chain.
            next = closed.metaType() == QMetaType::fromType<MemoryGameScreenResult>()
                       ? closed.value<MemoryGameScreenResult>().nextLevel
                                                               : std::nullopt;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Without this reset, openLevel() and setCardMode() would refuse every later call.
    if (self && m_mounted) {
        m_opening = false;
        Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Saves the choice and then reads the progress back, so the mode on the page comes from the store.
// Choosing the current mode, or calling this before start(), does nothing.
QCoro::Task<> MemoryLevelsPageController::setCardMode(MemoryCardMode mode)
{
    if (m_savingMode || m_opening || mode == m_snapshot.cardMode || !m_store)
        co_return;
    QPointer<MemoryLevelsPageController> self = this;
    m_savingMode = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        co_await m_store->setCardMode(mode);
    } catch (...) {
        failed = true;
    }
    if (!self || !m_mounted)
        co_return;
    // The page shows what the store reads, whether the change went through or not.
    co_await load();
    if (!self || !m_mounted)
        co_return;
    if (failed)
        Q_EMIT message(kCardModeFailed);
    // load() has already emitted changed, but with m_savingMode still set. The second signal lets
    // the page build its view again with the flag cleared.
    m_savingMode = false;
    Q_EMIT changed();
}

// The card-mode picker.

MemoryCardModePicker::MemoryCardModePicker(MemoryCardMode selected, std::function<void(MemoryCardMode)> onChanged,
                                           QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("memory-card-mode-picker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The group lets a click move the check mark, but the colours are chosen once from the
    // selected argument. A new look needs a new picker, which the page makes on the controller's
    // changed signal.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    auto segment = [&](MemoryCardMode mode, memory_look::Icon icon) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setChecked(mode == selected);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        const bool on = mode == selected;
        button->setIcon(memory_look::icon(icon, on ? QColor(Qt::white) : QColor::fromRgba(MemoryColour::darkPurple)));
        // The button has no text of its own, so its name for screen readers has to be set here.
        button->setAccessibleName(memory_card_mode::label(mode));
        button->setObjectName(QStringLiteral("memory-card-mode-") + memory_card_mode::id(mode));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(48);
        button->setStyleSheet(
            on ? lookSheet(QStringLiteral("QToolButton { background: %memory.purple%; color: white; border: 1px solid "
                                          "%memory.purple%; border-radius: 14px; padding: 6px 14px; }"))
               : lookSheet(QStringLiteral("QToolButton { background: white; color: %memory.darkPurple%; border: 1px "
                                          "solid %memory.lilac%; border-radius: 14px; padding: 6px 14px; }")));
        // The label is the games' own text element inside the segment.
        auto *inner = new QHBoxLayout(button);
        // The left margin of 40 leaves room for the button's icon, since the label is laid over
        // the button instead of being drawn by it.
        inner->setContentsMargins(40, 0, 12, 0);
        inner->addWidget(new FlagshipText(memory_card_mode::label(mode),
                                          {memory_look::font(15, QFont::Bold, this),
                                           on ? QColor(Qt::white) : QColor::fromRgba(MemoryColour::darkPurple)},
                                          button));
        group->addButton(button);
        row->addWidget(button);
        // Without a callback both segments are disabled, which is how the page blocks the choice
        // while an action is running.
        button->setEnabled(bool(onChanged));
        connect(button, &QToolButton::clicked, this, [this, mode, onChanged] {
            // m_selected keeps the mode given at construction, so a click on the segment already
            // chosen reports nothing.
            if (mode != m_selected && onChanged)
                onChanged(mode);
        });
        return button;
    };
    m_pictures = segment(MemoryCardMode::pictures, memory_look::Icon::image);
    m_letters = segment(MemoryCardMode::letters, memory_look::Icon::text);
}

QAbstractButton *MemoryCardModePicker::segment(MemoryCardMode mode) const
{
    return mode == MemoryCardMode::letters ? m_letters : m_pictures;
}

// One tile.

LevelTile::LevelTile(const MemoryLevelConfig &config, bool locked, bool current, std::optional<MemoryLevelStats> best,
                     std::function<void()> onTap, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_level(config.level), m_locked(locked), m_current(current), m_completed(best.has_value()),
      m_compact(compact), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("memory-level-") + QString::number(m_level));
    setCursor(m_locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Locked comes before completed here and in the icon choice below, so a locked level that has
    // a best result is still announced as locked.
    const QString state = m_locked ? QStringLiteral("locked") : m_completed ? QStringLiteral("completed") : QStringLiteral("available");
    setAccessibleName(QStringLiteral("Level ") + QString::number(m_level) + QStringLiteral(", ") + state);
    setEnabled(!m_locked && bool(m_onTap));
    const QColor ink = m_current ? QColor(Qt::white) : QColor::fromRgba(MemoryColour::darkPurple);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? 10 : 14, compact ? 10 : 12, compact ? 10 : 14, compact ? 12 : 16);
    column->setSpacing(2);
    auto *badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(4);
    auto *icon = new QLabel(this);
    const memory_look::Icon kind = m_locked ? memory_look::Icon::lock : m_completed ? memory_look::Icon::check : memory_look::Icon::play;
    icon->setPixmap(memory_look::icon(kind, ink).pixmap(14, 14));
    badgeRow->addWidget(icon);
    QString badgeText;
    // The current level comes first, so a completed level that is next to play reads LET’S GO
    // while its icon remains the check mark.
    if (m_current)
        badgeText = QStringLiteral("LET’S GO");
    else if (m_locked)
        badgeText = QStringLiteral("LOCKED");
    else if (m_completed)
        badgeText = QStringLiteral("COMPLETE");
    else
        badgeText = QStringLiteral("PLAY");
    m_badge = mlpText(badgeText, compact ? 10 : 11, QFont::Bold, this, QStringLiteral("memory-level-badge"));
    badgeRow->addWidget(m_badge, 1);
    column->addLayout(badgeRow);
    column->addWidget(mlpText(QString::number(m_level), compact ? 24 : 30, QFont::Bold, this, QStringLiteral("memory-level-number")));
    column->addWidget(mlpText(QString::number(config.pairCount()) + QStringLiteral(" pairs"), compact ? 12 : 13, QFont::DemiBold, this,
                              QStringLiteral("memory-level-pairs")));
    QString lineText;
    // A best result of 42 seconds and 18 moves reads "Best 42s · 18 moves". A locked level 7
    // without one names the level before it, "Finish level 6".
    if (best)
        lineText = QStringLiteral("Best ") + QString::number(best->timeSeconds) + QStringLiteral("s · ") +
                   QString::number(best->moves) + QStringLiteral(" moves");
    else if (m_locked)
        lineText = QStringLiteral("Finish level ") + QString::number(m_level - 1);
    else
        lineText = QStringLiteral("Find every pair");
    m_line = mlpText(lineText, compact ? 11 : 12, QFont::Normal, this, QStringLiteral("memory-level-line"));
    column->addWidget(m_line);
    // A locked tile keeps the greyed text of a disabled button.
    for (QLabel *label : findChildren<QLabel *>()) {
        // The loop has to follow the creation of the labels, because findChildren() finds just
        // those that exist by now.
        if (!m_locked)
            setTextColour(label, ink);
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_locked && m_onTap)
            m_onTap();
    });
}

QString LevelTile::badge() const
{
    return m_badge->text();
}

QString LevelTile::line() const
{
    return m_line->text();
}

QSize LevelTile::sizeHint() const
{
    return QSize(m_compact ? 120 : 150, m_compact ? 118 : 140);
}

// The base class leaves painting to its subclasses, so the tile draws its own background here and
// the child labels appear on top. The states are tested in the badge's order: current, locked,
// completed, then available.
void LevelTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom is pulled in by 5 to make room for the raised tile's base. Shifted down by 4, the
    // base still ends 1 above the widget's edge.
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -5);
    if (m_current) {
        // Raised: a darker base under the filled tile.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(MemoryColour::ledge));
        painter.drawRoundedRect(box.translated(0, 4), 18, 18);
        painter.setBrush(QColor::fromRgba(MemoryColour::purple));
        painter.drawRoundedRect(box, 18, 18);
        return;
    }
    if (m_locked) {
        painter.setPen(QPen(QColor::fromRgba(MemoryColour::lockedLine), 1));
        painter.setBrush(QColor::fromRgba(MemoryColour::lockedFill));
        painter.setOpacity(0.7);
        painter.drawRoundedRect(box.translated(0, 2), 18, 18);
        return;
    }
    painter.setPen(QPen(QColor::fromRgba(MemoryColour::lilac), 1));
    painter.setBrush(m_completed ? QColor::fromRgba(MemoryColour::mint) : QColor(Qt::white));
    painter.drawRoundedRect(box.translated(0, 2), 18, 18);
}

// The loaded content.

MemoryLevelsContent::MemoryLevelsContent(const MemoryProgressSnapshot &snapshot, const std::optional<QString> &playerName,
                                         int playLevel, bool continues, std::function<void(int)> openLevel,
                                         std::function<void(MemoryCardMode)> changeCardMode, bool compact, int pageWidth,
                                         QWidget *parent)
    : QWidget(parent)
{
    // The snapshot and the flags are read once, here. After construction just the number of grid
    // columns changes, so new progress needs a new content widget.
    setObjectName(QStringLiteral("memory-levels-content"));
    auto *column = new QVBoxLayout(this);
    const int padding = compact ? 12 : 24;
    column->setContentsMargins(padding, padding / 2, padding, padding);
    column->setSpacing(compact ? 12 : 18);

    // The greeting.
    auto *greeting = new QWidget;
    auto *greetingRow = new QHBoxLayout(greeting);
    greetingRow->setContentsMargins(0, 0, 0, 0);
    auto *words = new QVBoxLayout;
    // A missing name and one made of spaces both lead to the general greeting.
    const QString name = playerName.value_or(QString()).trimmed();
    words->addWidget(mlpText(name.isEmpty() ? QStringLiteral("RUR’S ORBIT PAIRS") : QStringLiteral("LET’S PLAY, ") + name + QLatin1Char('!'),
                             compact ? 12 : 14, QFont::Bold, greeting, QStringLiteral("memory-levels-greeting")));
    words->addWidget(mlpText(QStringLiteral("Ready, set,\nremember!"), compact ? 24 : 34, QFont::Bold, greeting,
                             QStringLiteral("memory-levels-title")));
    words->addWidget(mlpText(QStringLiteral("Explore with Rur. Match the crew and space supplies.\n20 boards, from 2 pairs to 32!"),
                             compact ? 13 : 15, QFont::Normal, greeting, QStringLiteral("memory-levels-intro")));
    greetingRow->addLayout(words, 1);
    auto *rur = new QLabel(greeting);
    rur->setObjectName(QStringLiteral("memory-levels-rur"));
    QPixmap picture;
    picture.loadFromData(AssetManifestCache::loadAsset(QStringLiteral("assets/images/zoralune/rur.png")));
    // An asset that cannot be decoded leaves the pixmap null, and the page then shows the greeting
    // without a picture.
    if (!picture.isNull()) {
        const int side = compact ? 72 : 120;
        rur->setPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    greetingRow->addWidget(rur);
    column->addWidget(new MemoryPanel(greeting, compact ? 14 : 22));

    // The card choice.
    column->addWidget(mlpText(QStringLiteral("Choose your cards"), compact ? 16 : 19, QFont::Bold, this));
    column->addWidget(new MemoryCardModePicker(snapshot.cardMode, changeCardMode, this));
    column->addWidget(mlpText(snapshot.cardMode == MemoryCardMode::letters
                                  ? QStringLiteral("Match the same letter. Later levels add lowercase letters.")
                                  : QStringLiteral("Find two pictures that are exactly the same."),
                              compact ? 12 : 14, QFont::Normal, this, QStringLiteral("memory-levels-mode-hint")));

    // The play button.
    std::function<void()> play;
    // An empty openLevel leaves play empty as well, so the button is not given a callback that
    // would fail when called.
    if (openLevel)
        play = [openLevel, playLevel] { openLevel(playLevel); };
    auto *playButton = new MemoryPlayButton((continues ? QStringLiteral("Continue level ") : QStringLiteral("Play level ")) +
                                                QString::number(playLevel),
                                            play, this);
    playButton->setObjectName(QStringLiteral("memory-levels-play"));
    column->addWidget(playButton);

    // The figures.
    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    const QColor lilac = QColor::fromRgba(MemoryColour::lilac);
    auto *xp = new MemoryStat(memory_look::Icon::zida,
                              snapshot.rewardsVerified ? QStringLiteral("Arcade XP") : QStringLiteral("REVEZ earned here"),
                              QString::number(snapshot.totalXp), lilac, this);
    xp->setObjectName(QStringLiteral("memory-levels-xp"));
    auto *unlocked = new MemoryStat(memory_look::Icon::lock, QStringLiteral("Levels unlocked"),
                                    QString::number(snapshot.highestUnlocked) + QStringLiteral(" / 20"), lilac, this);
    unlocked->setObjectName(QStringLiteral("memory-levels-unlocked"));
    // bestByLevel is keyed by level, so replaying a level does not raise this count.
    auto *completed =
        new MemoryStat(memory_look::Icon::check, QStringLiteral("Levels completed"),
                       QString::number(snapshot.bestByLevel.size()), QColor::fromRgba(MemoryColour::mint), this);
    completed->setObjectName(QStringLiteral("memory-levels-completed"));
    figures->addWidget(xp, 1);
    figures->addWidget(unlocked, 1);
    figures->addWidget(completed, 1);
    column->addLayout(figures);

    // The grid.
    column->addWidget(mlpText(QStringLiteral("Your orbit adventure"), compact ? 16 : 19, QFont::Bold, this));
    column->addWidget(mlpText(QStringLiteral("Every level brings a new challenge."), compact ? 12 : 14, QFont::Normal, this));
    m_grid = new QGridLayout;
    m_grid->setSpacing(compact ? 8 : 12);
    for (int level = 1; level <= kMlpLevels; ++level) {
        // With 5 levels unlocked, level 5 is open and level 6 is the first locked one.
        const bool locked = level > snapshot.highestUnlocked;
        // value() on a missing key would return default stats, and the tile takes the presence of
        // stats to mean completed. The contains() test keeps unplayed levels empty.
        const auto best = snapshot.bestByLevel.contains(level) ? std::optional<MemoryLevelStats>(snapshot.bestByLevel.value(level))
                                                               : std::nullopt;
        std::function<void()> tap;
        if (openLevel)
            tap = [openLevel, level] { openLevel(level); };
        // Tiles are just collected here. arrange() puts them into the grid once the number of
        // columns is known.
        m_tiles.append(new LevelTile(MemoryLevelConfig::forLevel(level), locked, level == playLevel, best, tap, compact, this));
    }
    column->addLayout(m_grid);
    column->addWidget(mlpText(QStringLiteral("Take your time. Every pair is a little win."), compact ? 12 : 14,
                              QFont::Normal, this, QStringLiteral("memory-levels-footer")));
    column->addStretch();
    // Comes last because the columns can be laid out only when the grid and its tiles exist.
    setPageWidth(pageWidth);
}

// The limits are inclusive: a width of 800 gives 5 columns, 799 gives 4 and 359 gives 2.
int MemoryLevelsContent::columnsFor(int width)
{
    if (width >= 800)
        return 5;
    if (width >= 520)
        return 4;
    if (width >= 360)
        return 3;
    return 2;
}

// Moves the existing tiles to new cells, so they keep their state and connections. Nothing happens
// while the column count stays the same, which is the usual case during a resize.
void MemoryLevelsContent::arrange(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget() takes a tile out of the layout but does not delete it.
    for (LevelTile *tile : m_tiles)
        m_grid->removeWidget(tile);
    // The index starts at 0: with 4 columns, level 6 has index 5 and lands in row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles.at(i), i / columns, i % columns);
    // Covers the widest layout of columnsFor(), not just the columns in use. Going from 5 columns
    // to 3 must clear the stretch of the last two, or they would still take up width.
    for (int column = 0; column < 5; ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
}

// The page.

MemoryLevelsPage::MemoryLevelsPage(std::optional<QString> studentSlug, std::optional<QString> playerName,
                                   bool localPracticeOnly, GameScreenWrapper gameScreenWrapper, OnCompleted onCompleted,
                                   QWidget *parent)
    : QWidget(parent), m_studentSlug(std::move(studentSlug)), m_playerName(std::move(playerName)),
      m_localPracticeOnly(localPracticeOnly), m_wrapper(std::move(gameScreenWrapper)), m_onCompleted(std::move(onCompleted)),
      m_controller(new MemoryLevelsPageController(m_studentSlug, localPracticeOnly, this)),
      m_audio(new MemoryAudioController({}, nullptr, this))
{
    setObjectName(QStringLiteral("MemoryLevelsPage"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header sits outside m_scroll, so the back and sound buttons stay in place when rebuild()
    // swaps the view below.
    auto *header = new QWidget(page);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 8);
    auto *back = new MemoryIconButton(memory_look::Icon::back, QStringLiteral("Back to arcade"),
                                      [this] { ErrorZone::launch(exit(), this); }, false, header);
    back->setObjectName(QStringLiteral("memory-levels-back"));
    headerRow->addWidget(back);
    auto *title = new FlagshipText(
        QStringLiteral("MEMORY MATCH"),
        {memory_look::font(20, QFont::Bold, this), QColor::fromRgba(MemoryColour::darkPurple)}, header);
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(new MemoryAudioButtons(m_audio, header));
    column->addWidget(header);

    m_scroll = new QScrollArea(page);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the scroll area must not paint a background, or they would cover the
    // backdrop behind them.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MemoryBackdrop(page));

    // Has to be set before a level can open, since openLevel() returns at once without it.
    m_controller->openScreen = [this](int level, MemoryCardMode mode, std::optional<QVariantMap> checkpoint) {
        return pushScreen(level, mode, std::move(checkpoint));
    };
    connect(m_controller, &MemoryLevelsPageController::changed, this, &MemoryLevelsPage::rebuild);
    connect(m_controller, &MemoryLevelsPageController::message, this, [this](const QString &text) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(text, std::chrono::seconds(4));
    });
    // The navigator's back action takes the same way out as the header button, so the audio is
    // closed first in both cases.
    Navigator::setBackHandler(this, [this] { ErrorZone::launch(exit(), this); });
    // Fills the scroll area for the first time. The store is not read until the page is shown.
    rebuild();
}

MemoryLevelsPage::~MemoryLevelsPage()
{
    m_controller->dispose();
    // Comes before the audio is disposed, so a change of application state can no longer reach
    // lifecycle() and use m_audio.
    disconnect(qApp, nullptr, this, nullptr);
    m_audio->dispose();
}

// The language in the route arguments decides if they are a map or a JSON object, and the system
// locale if they are neither. A map without a language gives false and does not fall back to the
// locale.
bool MemoryLevelsPage::afrikaans() const
{
    QJsonObject arguments;
    bool isObject = false;
    if (m_routeArguments.typeId() == QMetaType::QVariantMap) {
        arguments = QJsonObject::fromVariantMap(m_routeArguments.toMap());
        isObject = true;
    } else if (m_routeArguments.typeId() == QMetaType::QJsonObject) {
        arguments = m_routeArguments.toJsonObject();
        isObject = true;
    }
    // The locale name is cut at the underscore, so af_ZA becomes af. A route value such as af-ZA
    // also passes the prefix test below.
    const QString language = isObject ? arguments.value(QStringLiteral("language")).toVariant().toString().toLower()
                                      : QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    return language.startsWith(QLatin1String("af"));
}

void MemoryLevelsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after a game screen closes. The flag keeps
    // the connection, the first load and the audio start to one run.
    if (m_started)
        return;
    m_started = true;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &MemoryLevelsPage::lifecycle);
    m_controller->start();
    // The audio start does not wait for the progress read, so slow storage does not hold it up.
    ErrorZone::launch(startAudio(), this);
}

QCoro::Task<> MemoryLevelsPage::startAudio()
{
    QPointer<MemoryLevelsPage> self = this;
    // Waits until the arcade's music has stopped before the game's own audio is loaded, so the two
    // do not overlap.
    co_await ArcadeAudioService::instance().stopMusic();
    if (!self || !Navigator::isMounted(self))
        co_return;
    co_await m_audio->load();
}

void MemoryLevelsPage::lifecycle(Qt::ApplicationState state)
{
    // Every state except active counts as inactive, also when the window has merely lost the
    // focus.
    ErrorZone::launch(m_audio->setActive(state == Qt::ApplicationActive), this);
}

// Closes the audio, then leaves the page. m_exiting is not reset, so a second tap during the wait
// cannot pop another page.
QCoro::Task<> MemoryLevelsPage::exit()
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    QPointer<MemoryLevelsPage> self = this;
    co_await m_audio->close();
    if (!self || !Navigator::isMounted(self))
        co_return;
    // From here on exit() returns at once, so a handler left in place would take back presses
    // without doing anything.
    Navigator::setBackHandler(this, {});
    // After the next frame.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The page on top is this one or the arcade's page around it.
        if (Navigator *navigator = Navigator::of(self); navigator && navigator->topPageHolds(self))
            navigator->pop();
    });
}

// Opens one game and completes when it closes. The returned value is what openLevel() searches for
// the next level.
QCoro::Task<QVariant> MemoryLevelsPage::pushScreen(int level, MemoryCardMode cardMode, std::optional<QVariantMap> checkpoint)
{
    MemoryGameScreenArguments arguments;
    arguments.level = level;
    arguments.cardMode = cardMode;
    // The store exists only after the controller's start(). That holds here, because levels are
    // offered once a load has finished.
    arguments.progressStore = *m_controller->store();
    // The game shares the page's audio controller, so sound settings carry over, and the page
    // stays its owner.
    arguments.audio = m_audio;
    arguments.checkpoint = std::move(checkpoint);
    arguments.localPracticeOnly = m_localPracticeOnly;
    arguments.afrikaans = afrikaans();
    arguments.onCompleted = m_onCompleted;
    // Runs after the fields are filled, so the hook can replace any of them.
    if (m_adjustArguments)
        m_adjustArguments(arguments);
    auto *screen = new MemoryGameScreen(std::move(arguments));
    // A wrapper may return null, and then the bare screen is shown. If it returns another widget
    // and the screen has no parent yet, that widget becomes the parent and so deletes the screen
    // along with itself.
    QWidget *shown = m_wrapper ? m_wrapper(screen) : nullptr;
    if (!shown)
        shown = screen;
    else if (shown != screen && !screen->parent())
        screen->setParent(shown);
    co_return co_await Navigator::require(this).push(shown);
}

void MemoryLevelsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fonts and margins are fixed when the content is built, so crossing 600 needs a rebuild: 599
    // is compact and 600 is not. Other widths just pass the new width on, and m_content is null
    // while the spinner or the failure panel shows.
    if ((width() < 600) != m_compact)
        rebuild();
    else if (m_content)
        m_content->setPageWidth(width());
}

// Builds one of three views, spinner, failure panel or levels, and swaps it into the scroll area.
// The controller's state is read anew on each call, so it may be called at any time after the
// constructor has made m_scroll.
void MemoryLevelsPage::rebuild()
{
    m_compact = width() < 600;
    MemoryLevelsPageController *c = m_controller;
    QWidget *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The old content is deleted below. Clearing the pointer keeps resizeEvent() away from it when
    // the new view has no content.
    m_content = nullptr;
    if (c->loading()) {
        auto *spinner = new QProgressBar(body);
        spinner->setObjectName(QStringLiteral("memory-spinner"));
        // A range from 0 to 0 makes Qt show a busy bar without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        column->addStretch();
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addStretch();
    } else if (c->loadFailed()) {
        auto *inner = new QWidget;
        auto *innerColumn = new QVBoxLayout(inner);
        auto *text = mlpText(QStringLiteral("Could not load your levels."), 16, QFont::Bold, inner, QStringLiteral("memory-levels-failed"));
        text->setAlignment(Qt::AlignHCenter);
        innerColumn->addWidget(text);
        auto *retry = new QPushButton(QStringLiteral("Try again"), inner);
        // Calls load() directly, because start() does nothing once the store exists.
        connect(retry, &QPushButton::clicked, c, [c] { ErrorZone::launch(c->load(), c); });
        innerColumn->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch();
        column->addWidget(new MemoryPanel(inner, 20), 0, Qt::AlignHCenter);
        column->addStretch();
    } else {
        // Both callbacks stay empty while actions are blocked, and the tiles and the picker
        // disable themselves when they get an empty one.
        std::function<void(int)> open;
        std::function<void(MemoryCardMode)> change;
        if (c->actionsAllowed()) {
            open = [c](int level) { ErrorZone::launch(c->openLevel(level), c); };
            change = [c](MemoryCardMode mode) { ErrorZone::launch(c->setCardMode(mode), c); };
        }
        m_content = new MemoryLevelsContent(c->snapshot(), m_playerName, c->playLevel(), c->continues(), open, change,
                                            m_compact, width(), m_scroll->viewport());
        column->addWidget(m_content);
    }
    // The old view may be running the click that led here.
    if (QWidget *old = m_scroll->takeWidget()) {
        // takeWidget() hands the old view over to the caller, so the scroll area will no longer
        // delete it.
        old->hide();
        old->deleteLater();
    }
    setSeeThroughPage(m_scroll, body);
    m_body = body;
}
