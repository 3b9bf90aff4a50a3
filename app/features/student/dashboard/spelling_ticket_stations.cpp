/*
 * Builds and redraws four station panels: perceptual spelling, sight words, hangman level and
 * ticket. Each constructor lays out its widgets, connects them and ends with refresh(), which
 * fills the pickers and speed controls from the drawn state and, where files are listed, from the
 * screen's catalogues. User choices travel the other way: a picker's activated signal or a speed
 * control's handler passes the value to the controller or starts a save through ErrorZone. The
 * widgets hold no state of their own that a redraw has to keep, so refresh() can rebuild the lists
 * each time.
 */
#include "features/student/dashboard/spelling_ticket_stations.h"

#include "core/error_zone.h"
#include "core/values/dropdown_safe.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Plain text is forced because a QLabel otherwise detects markup by itself, and these labels may
// also carry error texts from a listing.
QLabel *spellingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Rebuilds the picker from (value, label) pairs: the label is what the user sees, the value is
// stored as item data and is what the activated handlers read back. With the values "1" to "6", a
// shown value of "3" selects index 2, while "9" or no value leaves nothing selected.
void fillSpellingPicker(QComboBox *picker, const QList<QPair<QString, QString>> &items, const std::optional<QString> &shown)
{
    // clear() and the first addItem() both change the current index. The blocker holds back those
    // signals until the function returns, so a redraw is not seen as a change of choice.
    const QSignalBlocker blocker(picker);
    picker->clear();
    for (const auto &[value, label] : items)
        picker->addItem(label, value);
    // Set explicitly, since a combo box selects its first item by itself when it is filled from
    // empty. findData() returns -1 for an unknown value, which also clears the selection.
    picker->setCurrentIndex(shown ? picker->findData(*shown) : -1);
}

// For lists whose stored value is also the text on screen; changing such a text therefore changes
// what gets stored.
QList<QPair<QString, QString>> sameItems(const QStringList &values)
{
    QList<QPair<QString, QString>> items;
    for (const QString &value : values)
        items.append({value, value});
    return items;
}

QWidget *buttonRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

QProgressBar *listSpinner(QWidget *parent)
{
    auto *spinner = new QProgressBar(parent);
    // A range of 0 to 0 puts QProgressBar in its busy mode, which shows activity without a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    return spinner;
}

} // namespace

// Matches on the first two characters, ignoring case, and returns the names in their original
// case. With "numbers" and "3", "n3_set" is kept while "L3_set" and "N4_set" are dropped. Any
// category other than "numbers" selects the letter L. The group is compared with a single
// character, so a group text of two digits matches nothing.
QStringList MemoryMeteorsBody::filterFiles(const QStringList &files, const QString &category, const QString &group)
{
    const QChar letter = category == QLatin1String("numbers") ? QLatin1Char('N') : QLatin1Char('L');
    QStringList kept;
    for (const QString &file : DropdownSafe::uniqueCanonicalStrings(files)) {
        const QString upper = file.toUpper();
        // The size test must come first, as at(0) and at(1) need at least two characters.
        if (upper.size() >= 2 && upper.at(0) == letter && QString(upper.at(1)) == group)
            kept.append(file);
    }
    return DropdownSafe::uniqueCanonicalStrings(kept);
}

// The pickers and the speed control have to exist before refresh() runs at the end, because it
// writes to them without null checks.
MemoryMeteorsBody::MemoryMeteorsBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spellingLabel(QStringLiteral("Select Perceptual Spelling File"), this));
    m_fileSpinner = listSpinner(this);
    m_fileStatus = spellingLabel(QString(), this);
    m_file = picker(QStringLiteral("perceptSpellingFile"));
    column->addWidget(m_fileSpinner);
    column->addWidget(m_fileStatus);
    column->addWidget(m_file);
    auto *narrow = new QHBoxLayout();
    auto *categoryColumn = new QVBoxLayout();
    categoryColumn->addWidget(spellingLabel(QStringLiteral("Category"), this));
    m_category = picker(QStringLiteral("perceptCategory"));
    categoryColumn->addWidget(m_category);
    auto *groupColumn = new QVBoxLayout();
    groupColumn->addWidget(spellingLabel(QStringLiteral("Group (1-7)"), this));
    m_group = picker(QStringLiteral("perceptGroup"));
    groupColumn->addWidget(m_group);
    narrow->addLayout(categoryColumn);
    narrow->addLayout(groupColumn);
    column->addLayout(narrow);
    // 498 divisions over 10 … 2500 make steps of (2500 - 10) / 498 = 5 ms. The 10 passed as value
    // is just the starting point; refresh() below sets the speed held in the state.
    m_speed = buildSpeedControl(screen, 498, QStringLiteral("perceptSpellingSpeed"), QStringLiteral("Perceptual Spelling Flash (ms)"),
                                2500,
                                [this](int ms) {
                                    // The controller is fetched and tested at each call instead of
                                    // being captured, so the handler does nothing when there is
                                    // none.
                                    if (auto *c = controller())
                                        c->setPerceptSpellingMs(double(ms));
                                },
                                QStringLiteral("ms"), 10, true, {}, this);
    column->addWidget(m_speed);
    m_buttons = buttonRow(this);
    addPlayButton(m_buttons, QStringLiteral("play_percept_spelling"), QStringLiteral("✓"), QStringLiteral("Play perceptual spelling"));
    addPlayButton(m_buttons, QStringLiteral("play_percept_spelling_advanced"), QStringLiteral("★"),
                  QStringLiteral("Play advanced perceptual spelling"));
    column->addWidget(m_buttons);

    // activated is emitted for a user's choice, not for setCurrentIndex(), so filling the picker
    // in refresh() never writes back to the controller. The index test skips a call without a
    // valid item.
    connect(m_file, &QComboBox::activated, this, [this](int index) {
        if (auto *c = controller(); c && index >= 0)
            c->setPerceptSpellingStory(m_file->itemData(index).toString());
    });
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (auto *c = controller(); c && index >= 0)
            c->setPerceptCategory(m_category->itemData(index).toString());
    });
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        if (auto *c = controller(); c && index >= 0)
            c->setPerceptGroup(m_group->itemData(index).toString());
    });
    refresh();
}

// Works out the file list first, then the file to show, then whether that file still has to be
// written to the state. Category and group are read from the drawn state, so a change there
// narrows the file list at the next redraw.
void MemoryMeteorsBody::refresh()
{
    const StudentDashboardState &state = drawn();
    const DashboardCatalogueSource *catalogues = m_screen ? m_screen->catalogues() : nullptr;
    // Without a screen or catalogues a default listing is used, so the code below needs no
    // separate branch for that case.
    const auto listing = catalogues ? catalogues->perceptSpellingFiles() : DashboardCatalogueSource::Listing<QStringList>{};
    const QStringList all = DropdownSafe::uniqueCanonicalStrings(listing.items);
    const QStringList files = filterFiles(all, state.perceptCategory, state.perceptGroup);
    const QString selected = state.selectedPerceptSpellingStory.value_or(QString());
    std::optional<QString> shown = DropdownSafe::safeValue(selected, files);
    // When the stored choice is not usable in the narrowed list, the first file is shown instead.
    if (!shown && !files.isEmpty())
        shown = files.first();
    fillSpellingPicker(m_file, sameItems(files), shown);
    // The picker is hidden while the list loads, has failed or is empty; the status line and
    // spinner then take its place.
    m_file->setVisible(!listing.loading && !listing.error && !files.isEmpty());
    // The order of the cases matters: an error wins over emptiness, and an empty catalogue is told
    // apart from one that has files but none for this category and group.
    showListStatus(m_fileStatus, m_fileSpinner, listing.loading,
                   listing.error ? QStringLiteral("Error loading perceptual spelling stories: ") + *listing.error
                   : all.isEmpty()   ? QStringLiteral("No perceptual spelling stories available.")
                   : files.isEmpty() ? QStringLiteral("No files for this category/group.")
                                     : QString());
    // Makes the shown fallback the real choice. If "L3a" is selected and the group changes to 4,
    // the list may hold just "L4a": it is shown, "L3a" counts 0 times, and "L4a" is sent to the
    // controller. Once the state holds a listed file the condition is false, so redraws do not
    // keep writing.
    if (shown && (selected.isEmpty() || files.count(selected) != 1)) {
        // Copied for the lambda, which runs after this function has returned and `shown` is gone.
        const QString file = *shown;
        afterFrame([this, file] {
            if (auto *c = controller())
                c->setPerceptSpellingStory(file);
        });
    }
    fillSpellingPicker(m_category, {{QStringLiteral("letters"), QStringLiteral("Letters")}, {QStringLiteral("numbers"), QStringLiteral("Numbers")}},
                       state.perceptCategory);
    QList<QPair<QString, QString>> groups;
    for (int n = 1; n <= 7; ++n)
        groups.append({QString::number(n), QStringLiteral("Group %1").arg(n)});
    fillSpellingPicker(m_group, groups, state.perceptGroup);
    m_speed->setValue(int(state.perceptSpellingMs), true);
}

// The speed control has two handlers here: the change handler sets the value in the controller,
// and the change-end handler saves it through the screen controller. A file choice is saved
// directly by the same screen method.
SightWordStarsBody::SightWordStarsBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spellingLabel(QStringLiteral("Select B.A.B.E.s (Sight Words) File"), this));
    m_fileSpinner = listSpinner(this);
    m_fileStatus = spellingLabel(QString(), this);
    m_file = picker(QStringLiteral("sightFile"));
    column->addWidget(m_fileSpinner);
    column->addWidget(m_fileStatus);
    column->addWidget(m_file);
    m_speed = buildSpeedControl(
        screen, 498, QStringLiteral("sightSpeed"), QStringLiteral("Perceptual Spelling Advanced Flash (ms)"), 2500,
        [this](int ms) {
            if (auto *c = controller())
                c->setAdvPerceptSpeed(ms);
        },
        QStringLiteral("ms"), 10, true,
        [this](int ms) {
            // saveAdvPercepSettings() takes speed and file as two optionals. This call passes just
            // the speed and the file picker passes just the file, so neither handler has to supply
            // the other's value.
            if (m_screen)
                ErrorZone::launch(m_screen->saveAdvPercepSettings(ms, std::nullopt), m_screen);
        },
        this);
    column->addWidget(m_speed);
    m_buttons = buttonRow(this);
    addPlayButton(m_buttons, QStringLiteral("play_percept_spelling_advanced_section"), QStringLiteral("★"),
                  QStringLiteral("Play sight words"));
    column->addWidget(m_buttons);
    connect(m_file, &QComboBox::activated, this, [this](int index) {
        if (m_screen && index >= 0)
            ErrorZone::launch(m_screen->saveAdvPercepSettings(std::nullopt, m_file->itemData(index).toString()), m_screen);
    });
    refresh();
}

// Follows the same path as the perceptual spelling panel, but without narrowing by category, and
// the list is sorted first.
void SightWordStarsBody::refresh()
{
    const StudentDashboardState &state = drawn();
    const DashboardCatalogueSource *catalogues = m_screen ? m_screen->catalogues() : nullptr;
    const auto listing = catalogues ? catalogues->sightWordFiles() : DashboardCatalogueSource::Listing<QStringList>{};
    QStringList sorted = listing.items;
    // Sorting decides which file comes first and so which one becomes the default. QString
    // compares by character code, so "Zoo" sorts before "apple".
    std::sort(sorted.begin(), sorted.end());
    const QStringList files = DropdownSafe::uniqueCanonicalStrings(sorted);
    const QString selected = state.selectedPerceptSpellingAdvStory.value_or(QString());
    std::optional<QString> shown = DropdownSafe::safeValue(selected, files);
    if (!shown && !files.isEmpty())
        shown = files.first();
    fillSpellingPicker(m_file, sameItems(files), shown);
    m_file->setVisible(!listing.loading && !listing.error && !files.isEmpty());
    showListStatus(m_fileStatus, m_fileSpinner, listing.loading,
                   listing.error ? QStringLiteral("Error loading perceptual spelling (advanced) stories: ") + *listing.error
                   : files.isEmpty() ? QStringLiteral("No perceptual spelling (advanced) stories available.")
                                     : QString());
    // With nothing selected yet, the first file is set in the controller after the frame. This
    // path calls setAdvPerceptStory() and not the save used for a user's choice.
    if (shown && selected.isEmpty()) {
        const QString file = *shown;
        afterFrame([this, file] {
            if (auto *c = controller())
                c->setAdvPerceptStory(file);
        });
    }
    m_speed->setValue(state.advSpellingFlashSpeedMs, true);
}

WordRescueBody::WordRescueBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spellingLabel(QStringLiteral("Select Hangman Level"), this));
    m_level = picker(QStringLiteral("hangmanLevel"));
    column->addWidget(m_level);
    m_buttons = buttonRow(this);
    addPlayButton(m_buttons, QStringLiteral("play_hangman"), QStringLiteral("▶"), QStringLiteral("Play word rescue"));
    column->addWidget(m_buttons);
    connect(m_level, &QComboBox::activated, this, [this](int index) {
        if (auto *c = controller(); c && index >= 0)
            c->setHangmanLevel(m_level->itemData(index).toString());
    });
    refresh();
}

// The two levels are fixed and need no catalogue. A stored level that matches neither text exactly
// leaves the picker without a selection.
void WordRescueBody::refresh()
{
    fillSpellingPicker(m_level, sameItems({QStringLiteral("Primary School"), QStringLiteral("High School")}),
                       drawn().selectedHangmanLevel);
}

// The three settings take different paths: a mode change just calls its setter, while a speed or
// group change also launches saveTicketSettings().
TicketBody::TicketBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spellingLabel(QStringLiteral("Select Mode"), this));
    m_mode = picker(QStringLiteral("ticketMode"));
    column->addWidget(m_mode);
    column->addWidget(spellingLabel(QStringLiteral("Group"), this));
    m_group = picker(QStringLiteral("ticketGroup"));
    column->addWidget(m_group);
    m_speed = buildSpeedControl(screen, 498, QStringLiteral("ticketSpeed"), QStringLiteral("Ticket Speed (ms)"), 2500,
                                [this](int ms) {
                                    StudentDashboardController *c = controller();
                                    if (!c)
                                        return;
                                    // The setter must run before the save, because
                                    // saveTicketSettings() takes no arguments and works from the
                                    // controller's own values.
                                    c->setTicketSpeed(double(ms));
                                    // Every step stores; each save writes the values of its own moment.
                                    ErrorZone::launch(c->saveTicketSettings(), m_screen);
                                },
                                QStringLiteral("ms"), 10, true, {}, this);
    column->addWidget(m_speed);
    m_buttons = buttonRow(this);
    addPlayButton(m_buttons, QStringLiteral("play_ticket_mode"), QStringLiteral("▶"), QStringLiteral("Play ticket"));
    column->addWidget(m_buttons);
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (auto *c = controller(); c && index >= 0)
            c->setTicketMode(m_mode->itemData(index).toString());
    });
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        StudentDashboardController *c = controller();
        if (!c || index < 0 || !m_screen)
            return;
        const QString group = m_group->itemData(index).toString();
        // The group goes to the screen controller as the staged group before the controller gets
        // it and the save starts. The early return above ensures that both objects exist, so
        // neither is updated alone.
        m_screen->setStagedTicketGroup(group);
        c->setTicketGroup(group);
        ErrorZone::launch(c->saveTicketSettings(), m_screen);
    });
    refresh();
}

// Mode values differ from their labels ("words" is shown as "Words"), while groups use the digit
// for both. Groups run from 1 to 6 here, not to 7 as in the perceptual spelling panel.
void TicketBody::refresh()
{
    const StudentDashboardState &state = drawn();
    fillSpellingPicker(m_mode, {{QStringLiteral("words"), QStringLiteral("Words")}, {QStringLiteral("pictures"), QStringLiteral("Pictures")}},
                       state.selectedTicketMode);
    QStringList groups;
    for (int n = 1; n <= 6; ++n)
        groups.append(QString::number(n));
    fillSpellingPicker(m_group, sameItems(groups), state.selectedTicketGroup);
    m_speed->setValue(int(state.ticketSpeedMs), true);
}

#include "moc_spelling_ticket_stations.cpp"
