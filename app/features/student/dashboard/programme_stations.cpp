/*
 * Builds the bodies of three dashboard stations, whose pickers, tick boxes and sliders all show
 * and change one shared dashboard state. Data runs in a circle: a handler passes the learner's
 * choice to the controller, and refresh() later redraws the widgets from drawn(). The handlers
 * listen to signals that only user actions raise, or are guarded, so a redraw is not taken for a
 * new choice. When refresh() itself has to store something, such as a default file, it goes
 * through afterFrame() instead of changing the state in the middle of drawing. A speed of 0 stands
 * for Test Speed in the two reading stations.
 */
#include "features/student/dashboard/programme_stations.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "core/values/dropdown_safe.h"
#include "features/student/dashboard/numeric_entry_field.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

QLabel *stationLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Error messages go through here too, and plain text shows any markup in them as it is
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Puts the items in the picker (value as data) and shows `shown`, without reporting a choice.
void fillPicker(QComboBox *picker, const QList<QPair<QString, QString>> &items, const std::optional<QString> &shown)
{
    // Clearing and refilling moves the current index several times; the blocker keeps those moves
    // silent until the function returns.
    const QSignalBlocker blocker(picker);
    picker->clear();
    for (const auto &[value, label] : items)
        picker->addItem(label, value);
    // Nothing is selected when `shown` is empty or not among the items, as findData() gives -1 for
    // an unknown value.
    picker->setCurrentIndex(shown ? picker->findData(*shown) : -1);
}

// The catalogue marks a missing file with an empty string, the controller with nullopt; this turns
// the first into the second.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Falls back from display to label to key. The picker and the stored selection must both use it,
// as StoryPlanetBody::refresh() compares the two texts to find a selection that is out of date.
QString entryLabel(const DashboardCatalogueSource::StoryEntry &entry)
{
    if (!entry.display.isEmpty())
        return entry.display;
    if (!entry.label.isEmpty())
        return entry.label;
    return entry.key;
}

} // namespace

SpeedControl::SpeedControl(int divisions, const QString &label, int max, Handler onChanged, const QString &unit, int value,
                           bool enabled, Handler onChangeEnd, QWidget *parent)
    : QWidget(parent), m_labelText(label), m_unit(unit), m_max(max), m_onChanged(std::move(onChanged)),
      m_onChangeEnd(std::move(onChangeEnd))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_label = stationLabel(QString(), this);
    column->addWidget(m_label);
    auto *row = new QHBoxLayout();
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(10, max);
    // The whole range is split into `divisions` steps, never less than 1: 10 to 1000 in 990 gives
    // a step of 1, and 10 to 2500 in 498 gives 2490 / 498 = 5, with a page step of 50.
    const int step = std::max(1, (max - 10) / std::max(1, divisions));
    m_slider->setSingleStep(step);
    m_slider->setPageStep(step * 10);
    m_sliderValue = stationLabel(QString(), this);
    // The members are passed, not the parameters, which were moved from in the initialiser list.
    // The box thus has its own copies of both handlers and reports a typed number without going
    // through the slider.
    m_entry = new NumericEntryField(value, 10, max, unit, enabled, m_onChanged, m_onChangeEnd, this);
    // The label line changes with the value, so the two controls carry the setting's name themselves.
    m_slider->setAccessibleName(label);
    m_entry->setAccessibleName(label);
    row->addWidget(m_slider, 1);
    row->addWidget(m_sliderValue);
    row->addWidget(m_entry);
    column->addLayout(row);
    // Connected after setRange(), which already moves the slider from 0 to 10; that move must not
    // be reported as a choice.
    connect(m_slider, &QSlider::valueChanged, this, &SpeedControl::sliderMoved);
    // Dragging reports each position through sliderMoved(); letting go reports the final one once
    // more, for a caller that wants only the settled value.
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_enabled && m_onChangeEnd)
            m_onChangeEnd(std::clamp(m_slider->value(), 10, m_max));
    });
    setValue(value, enabled);
}

// Brings the slider, the number box and both texts to one value without calling a handler.
// Out-of-range input is clamped, so the reading stations can pass 0 for Test Speed: the control
// then rests at 10, disabled.
void SpeedControl::setValue(int value, bool enabled)
{
    m_value = std::clamp(value, 10, m_max);
    m_enabled = enabled;
    // QSlider emits valueChanged for changes made by code as well. The flag lets sliderMoved()
    // ignore this one; without it a redraw of 0 would be reported as a choice of 10 and end Test
    // Speed.
    m_updating = true;
    m_slider->setValue(m_value);
    m_updating = false;
    m_slider->setEnabled(enabled);
    m_entry->setEntryEnabled(enabled);
    m_entry->setValue(m_value);
    m_label->setText(QStringLiteral("%1: %2 %3").arg(m_labelText).arg(m_value).arg(m_unit));
    m_sliderValue->setText(QStringLiteral("%1 %2").arg(m_value).arg(m_unit));
}

void SpeedControl::sliderMoved(int position)
{
    if (m_updating || !m_enabled)
        return;
    const int value = std::clamp(position, 10, m_max);
    // Only the text beside the slider follows at once. The label line, the number box and m_value
    // wait for the next setValue(), so they show what the dashboard holds.
    m_sliderValue->setText(QStringLiteral("%1 %2").arg(value).arg(m_unit));
    if (m_onChanged)
        m_onChanged(value);
}

// The guide name serves both as the object name and as the key under which the screen's guide
// finds the control. Without a screen the control is built all the same, just not attached.
SpeedControl *buildSpeedControl(StudentDashboardScreenController *screen, int divisions, const QString &guideName,
                                const QString &label, int max, SpeedControl::Handler onChanged, const QString &unit,
                                int value, bool enabled, SpeedControl::Handler onChangeEnd, QWidget *parent)
{
    auto *control = new SpeedControl(divisions, label, max, std::move(onChanged), unit, value, enabled,
                                     std::move(onChangeEnd), parent);
    control->setObjectName(guideName);
    if (screen)
        screen->guideControl(guideName)->attach(control);
    return control;
}

StationBody::StationBody(StudentDashboardScreenController *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {}

StudentDashboardController *StationBody::controller() const
{
    return m_screen ? m_screen->controller() : nullptr;
}

// Without a screen this gives a default state that lives as long as the program, so the returned
// reference stays valid and refresh() needs no case of its own.
const StudentDashboardState &StationBody::drawn() const
{
    static const StudentDashboardState empty;
    return m_screen ? m_screen->state() : empty;
}

// Runs the choice on a later pass of the event loop, once the current drawing is done. The timer
// is tied to this widget, so a body destroyed in the meantime drops it. The conditions are tested
// when the timer fires, not when it is set: a choice that comes up while the guide runs, or after
// the body has left the screen, is dropped and not kept for later. The next refresh() asks again
// if it is still needed.
void StationBody::afterFrame(std::function<void()> choice)
{
    QTimer::singleShot(0, this, [this, choice = std::move(choice)] {
        if (!m_screen || m_screen->guideRunning() || !Navigator::isMounted(this))
            return;
        choice();
    });
}

QComboBox *StationBody::picker(const QString &guideName)
{
    auto *box = new QComboBox(this);
    box->setObjectName(guideName);
    if (m_screen)
        m_screen->guideControl(guideName)->attach(box);
    return box;
}

// The row must already have a layout. `name` is both the object name and the activity that a click
// opens, so renaming a button also changes what it starts.
void StationBody::addPlayButton(QWidget *row, const QString &name, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton(row);
    button->setObjectName(name);
    button->setText(icon);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The size goes with the 20px radius in the style: half of 40 makes the button round.
    button->setFixedSize(40, 40);
    button->setStyleSheet(lookSheet(QStringLiteral(
        "QToolButton { border-radius: 20px; background: %dashboard.revezGold%; color: %dashboard.onRevezGold%; }")));
    row->layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, name] {
        if (m_screen)
            ErrorZone::launch(m_screen->openActivity(name), m_screen);
    });
}

// Exactly one thing shows at most: the spinner while loading, otherwise the text if there is any.
// Callers may therefore pass the "nothing available" text while a list is still loading and empty;
// it stays hidden until loading ends.
void StationBody::showListStatus(QLabel *status, QProgressBar *spinner, bool loading, const QString &text)
{
    spinner->setVisible(loading);
    status->setText(text);
    status->setVisible(!loading && !text.isEmpty());
}

StoryPlanetBody::StoryPlanetBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(stationLabel(QStringLiteral("Select Language"), this));
    m_language = picker(QStringLiteral("language"));
    column->addWidget(m_language);
    column->addWidget(stationLabel(QStringLiteral("Select Level"), this));
    m_level = picker(QStringLiteral("level"));
    column->addWidget(m_level);
    column->addWidget(stationLabel(QStringLiteral("Select Story"), this));
    m_storySpinner = new QProgressBar(this);
    m_storySpinner->setRange(0, 0);
    m_storySpinner->setTextVisible(false);
    m_storyStatus = stationLabel(QString(), this);
    m_story = picker(QStringLiteral("story"));
    column->addWidget(m_storySpinner);
    column->addWidget(m_storyStatus);
    column->addWidget(m_story);

    auto *testRow = new QHBoxLayout();
    m_speedLine = stationLabel(QString(), this);
    m_testSpeed = new QCheckBox(QStringLiteral("Test Speed"), this);
    m_testSpeed->setObjectName(QStringLiteral("readingTest"));
    screen->guideControl(QStringLiteral("readingTest"))->attach(m_testSpeed);
    testRow->addWidget(m_speedLine, 1);
    testRow->addWidget(m_testSpeed);
    column->addLayout(testRow);
    // The 10 is only a starting value, replaced by the refresh() at the end of the constructor.
    // The handler asks for the controller on each call and does nothing when there is none.
    m_speed = buildSpeedControl(screen, 990, QStringLiteral("readingSpeed"), QStringLiteral("Reading Speed (WPM)"), 1000,
                                [this](int wpm) {
                                    if (auto *c = controller())
                                        c->setReadingWpm(wpm);
                                },
                                QStringLiteral("WPM"), 10, true, {}, this);
    column->addWidget(m_speed);

    m_modeLine = stationLabel(QString(), this);
    column->addWidget(m_modeLine);
    auto *modeRow = new QWidget(this);
    modeRow->setObjectName(QStringLiteral("readingMode"));
    screen->guideControl(QStringLiteral("readingMode"))->attach(modeRow);
    auto *modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    m_modes = new QButtonGroup(this);
    const QList<QPair<QString, QString>> modes = {{QStringLiteral("Full"), QStringLiteral("Full page")},
                                                  {QStringLiteral("Word-for-word"), QStringLiteral("Word by word")},
                                                  {QStringLiteral("Line-by-line"), QStringLiteral("Line by line")}};
    for (const auto &[value, title] : modes) {
        auto *radio = new QRadioButton(title, modeRow);
        // The stored value is kept apart from the title, so the wording can change without
        // touching the state: "Word by word" stands for "Word-for-word".
        radio->setProperty("modeValue", value);
        m_modes->addButton(radio);
        modeLayout->addWidget(radio);
    }
    modeLayout->addStretch(1);
    column->addWidget(modeRow);

    // QComboBox emits activated only for the user's own choice, even when the same item is picked
    // again, so filling the picker in refresh() never lands here.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        StudentDashboardController *c = controller();
        if (!c || index < 0)
            return;
        const QString language = m_language->itemData(index).toString();
        // Copied before setLanguage(), so that the mapping starts from the sight-word file chosen
        // under the old language. The catalogues are told last, when the controller already has
        // both the new language and the mapped file.
        const std::optional<QString> sightFile = drawn().selectedPerceptSpellingAdvStory;
        c->setLanguage(language);
        c->setAdvPerceptStory(DashboardCatalogueSource::mapSightWordsFileForLanguage(sightFile, language));
        if (m_screen && m_screen->catalogues())
            m_screen->catalogues()->languageChanged(language);
    });
    connect(m_level, &QComboBox::activated, this, [this](int index) {
        StudentDashboardController *c = controller();
        if (!c || index < 0)
            return;
        c->setLevel(m_level->itemData(index).toString());
        // The old story belonged to the old level, so the story and its files are cleared
        // together.
        c->setStorySelection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    });
    connect(m_story, &QComboBox::activated, this, [this](int index) {
        StudentDashboardController *c = controller();
        if (!c || index < 0 || !m_screen || !m_screen->catalogues())
            return;
        // The picker holds only the key; the files come from the catalogue as it is at the time of
        // the click. If the key is no longer listed, the selection stays as it was. The first
        // match counts, as it does when refresh() fills the picker.
        const QString key = m_story->itemData(index).toString();
        for (const auto &entry : m_screen->catalogues()->storyCatalogue().items) {
            if (entry.key == key) {
                c->setStorySelection(key, nonEmpty(entry.txt), nonEmpty(entry.spl), nonEmpty(entry.bgp), entryLabel(entry));
                return;
            }
        }
    });
    connect(m_testSpeed, &QCheckBox::clicked, this, [this](bool ticked) {
        // Unticking goes to 10, the slowest speed, and not back to the speed in use before the
        // tick.
        if (auto *c = controller())
            c->setReadingWpm(ticked ? 0 : 10);
    });
    connect(m_modes, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        if (auto *c = controller())
            c->setReadingModeLabel(button->property("modeValue").toString());
    });
    // Last, because refresh() writes to every widget made above.
    refresh();
}

// Redraws every control from the state and the catalogue as they are now. It may ask for one
// correction of the stored story, but changes nothing itself while drawing.
void StoryPlanetBody::refresh()
{
    const StudentDashboardState &state = drawn();
    const QStringList languages = DropdownSafe::uniqueCanonicalStrings({QStringLiteral("English"), QStringLiteral("Afrikaans")},
                                                                       &DropdownSafe::canonicalLanguage);
    QList<QPair<QString, QString>> languageItems;
    for (const QString &language : languages)
        languageItems.append({language, language});
    const QString canonicalLanguage = DropdownSafe::canonicalLanguage(state.selectedLanguage).value_or(state.selectedLanguage);
    // A stored language that is not on offer shows as English; the state itself is not changed by
    // this.
    fillPicker(m_language, languageItems,
               DropdownSafe::safeValue(canonicalLanguage, languages).value_or(QStringLiteral("English")));

    const bool afrikaans = state.selectedLanguage == QLatin1String("Afrikaans");
    QStringList levels;
    QList<QPair<QString, QString>> levelItems;
    // Seven levels, 0 to 6. The data is the canonical level and only the visible prefix follows
    // the language, so level 3 is "Vlak 3" in Afrikaans and "Level 3" otherwise, if its canonical
    // form is "3".
    for (int n = 0; n <= 6; ++n) {
        const QString level = DropdownSafe::parseLevelToCanonical(QString::number(n)).value_or(QString::number(n));
        levels.append(level);
        levelItems.append({level, (afrikaans ? QStringLiteral("Vlak ") : QStringLiteral("Level ")) + level});
    }
    const QString canonicalLevel = DropdownSafe::parseLevelToCanonical(state.selectedLevel).value_or(state.selectedLevel);
    fillPicker(m_level, levelItems, DropdownSafe::safeValue(canonicalLevel, levels).value_or(levels.first()));

    const DashboardCatalogueSource *catalogues = m_screen ? m_screen->catalogues() : nullptr;
    const auto listing = catalogues ? catalogues->storyCatalogue() : DashboardCatalogueSource::Listing<QList<DashboardCatalogueSource::StoryEntry>>{};
    QStringList keys;
    for (const auto &entry : listing.items)
        keys.append(entry.key);
    keys = DropdownSafe::uniqueCanonicalStrings(keys);
    QList<QPair<QString, QString>> storyItems;
    // Each key is listed once, labelled from the first entry that has it; a second entry with the
    // same key does not appear.
    for (const QString &key : std::as_const(keys)) {
        for (const auto &entry : listing.items) {
            if (entry.key == key) {
                storyItems.append({key, entryLabel(entry)});
                break;
            }
        }
    }
    // The story shown may differ from the stored one, which is why the stored selection is
    // compared with it below.
    const std::optional<QString> resolved = catalogues ? catalogues->resolveEffectiveReadingStory(listing.items) : std::nullopt;
    fillPicker(m_story, storyItems, resolved);
    // The picker shows only with a finished, faultless and non-empty list; in the other cases the
    // spinner or the status text takes its place.
    m_story->setVisible(!listing.loading && !listing.error && !storyItems.isEmpty());
    showListStatus(m_storyStatus, m_storySpinner, listing.loading,
                   listing.error ? QStringLiteral("Error loading stories: ") + *listing.error
                   : storyItems.isEmpty() ? QStringLiteral("No stories available for selected language and level.")
                                          : QString());
    if (resolved && !listing.loading && !listing.error) {
        for (const auto &entry : listing.items) {
            if (entry.key != *resolved)
                continue;
            const QString label = entryLabel(entry);
            // Counts as missing only if the catalogue has a file to offer. For an entry without
            // one the test stays false, otherwise each redraw would ask for the same correction
            // again.
            const bool splMissing = state.selectedSpl.value_or(QString()).isEmpty() && !entry.spl.isEmpty();
            if (label != state.selectedStoryLabel.value_or(QString()) || splMissing) {
                // The story as drawn is remembered and compared when the correction runs. If the
                // learner picks another story in between, the two differ and the late correction
                // is dropped instead of overwriting the new choice.
                const std::optional<QString> storyAtDraw = state.selectedStory;
                afterFrame([this, entry, label, storyAtDraw] {
                    StudentDashboardController *c = controller();
                    if (!c || c->state().selectedStory != storyAtDraw)
                        return;
                    c->setStorySelection(entry.key, nonEmpty(entry.txt), nonEmpty(entry.spl), nonEmpty(entry.bgp), label);
                });
            }
            break;
        }
    }

    const int wpm = state.selectedReadingWpm;
    m_speedLine->setText(QStringLiteral("Reading Speed (WPM): ") +
                         (wpm == 0 ? QStringLiteral("Test Speed") : QString::number(std::clamp(wpm, 10, 1000))));
    // The handler listens to clicked, which setChecked() does not emit, so drawing the tick does
    // not set the speed.
    m_testSpeed->setChecked(wpm == 0);
    m_speed->setValue(wpm, wpm != 0);
    m_modeLine->setText(QStringLiteral("Reading Mode: ") + state.readingModeLabel.toLower());
    for (QAbstractButton *radio : m_modes->buttons()) {
        const QString value = radio->property("modeValue").toString();
        // During Test Speed only the full page can be chosen.
        radio->setEnabled(value == QLatin1String("Full") || wpm != 0);
        const QSignalBlocker blocker(radio);
        // The group is exclusive: checking the new mode's button unchecks the old one, whichever
        // comes first in the loop.
        radio->setChecked(value == state.readingModeLabel);
    }
}

WordWorkshopBody::WordWorkshopBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // No end handler is given: each change while dragging is stored straight away through the
    // first one.
    m_speed = buildSpeedControl(screen, 498, QStringLiteral("spellingSpeed"), QStringLiteral("Spelling Flash Speed (ms)"), 2500,
                                [this](int ms) {
                                    if (auto *c = controller())
                                        c->setSpellingFlashSpeed(ms);
                                },
                                QStringLiteral("ms"), 10, true, {}, this);
    column->addWidget(m_speed);
    m_buttons = new QWidget(this);
    // Given its parent, the layout installs itself on the row, which addPlayButton() relies on.
    // The stretch added afterwards keeps the buttons to the left.
    new QHBoxLayout(m_buttons);
    m_buttons->layout()->setContentsMargins(0, 0, 0, 0);
    addPlayButton(m_buttons, QStringLiteral("play_reading"), QStringLiteral("▶"), QStringLiteral("Play reading"));
    addPlayButton(m_buttons, QStringLiteral("play_spelling"), QStringLiteral("✓"), QStringLiteral("Play spelling"));
    static_cast<QHBoxLayout *>(m_buttons->layout())->addStretch(1);
    column->addWidget(m_buttons);
    refresh();
}

void WordWorkshopBody::refresh()
{
    // There is no Test Speed here, so the control is always enabled and 0 has no special meaning:
    // it shows as 10 ms.
    m_speed->setValue(drawn().spellingFlashSpeedMs, true);
}

EagleEyeBody::EagleEyeBody(StudentDashboardScreenController *screen, QWidget *parent) : StationBody(screen, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(stationLabel(QStringLiteral("Select Perceptual Reading File"), this));
    m_fileSpinner = new QProgressBar(this);
    m_fileSpinner->setRange(0, 0);
    m_fileSpinner->setTextVisible(false);
    m_fileStatus = stationLabel(QString(), this);
    m_file = picker(QStringLiteral("perceptReadingFile"));
    column->addWidget(m_fileSpinner);
    column->addWidget(m_fileStatus);
    column->addWidget(m_file);
    auto *testRow = new QHBoxLayout();
    m_speedLine = stationLabel(QString(), this);
    m_testSpeed = new QCheckBox(QStringLiteral("Test Speed"), this);
    m_testSpeed->setObjectName(QStringLiteral("perceptReadingTest"));
    screen->guideControl(QStringLiteral("perceptReadingTest"))->attach(m_testSpeed);
    testRow->addWidget(m_speedLine, 1);
    testRow->addWidget(m_testSpeed);
    column->addLayout(testRow);
    m_speed = buildSpeedControl(screen, 990, QStringLiteral("perceptReadingSpeed"),
                                QStringLiteral("Perceptual Reading Speed (WPM)"), 1000,
                                [this](int wpm) {
                                    if (auto *c = controller())
                                        c->setPerceptWpm(wpm);
                                },
                                QStringLiteral("WPM"), 10, true, {}, this);
    column->addWidget(m_speed);
    m_buttons = new QWidget(this);
    new QHBoxLayout(m_buttons);
    m_buttons->layout()->setContentsMargins(0, 0, 0, 0);
    addPlayButton(m_buttons, QStringLiteral("play_percept_reading"), QStringLiteral("▶"), QStringLiteral("Play perceptual reading"));
    static_cast<QHBoxLayout *>(m_buttons->layout())->addStretch(1);
    column->addWidget(m_buttons);

    connect(m_file, &QComboBox::activated, this, [this](int index) {
        // The index is tested as well, so that an empty choice is not stored as an empty file
        // name.
        if (auto *c = controller(); c && index >= 0)
            c->setPerceptReadingStory(m_file->itemData(index).toString());
    });
    connect(m_testSpeed, &QCheckBox::clicked, this, [this](bool ticked) {
        if (auto *c = controller())
            c->setPerceptWpm(ticked ? 0 : 10);
    });
    refresh();
}

// Works like the story station's redraw, but with plain file names, which serve as both value and
// label.
void EagleEyeBody::refresh()
{
    const StudentDashboardState &state = drawn();
    const DashboardCatalogueSource *catalogues = m_screen ? m_screen->catalogues() : nullptr;
    const auto listing = catalogues ? catalogues->perceptReadingFiles() : DashboardCatalogueSource::Listing<QStringList>{};
    const QStringList files = DropdownSafe::uniqueCanonicalStrings(listing.items);
    QList<QPair<QString, QString>> items;
    for (const QString &file : files)
        items.append({file, file});
    std::optional<QString> shown = DropdownSafe::safeValue(state.selectedPerceptReadingStory, files);
    // Without a usable stored file the first one in the list is shown; an empty list leaves
    // nothing selected.
    if (!shown && !files.isEmpty())
        shown = files.first();
    fillPicker(m_file, items, shown);
    m_file->setVisible(!listing.loading && !listing.error && !files.isEmpty());
    showListStatus(m_fileStatus, m_fileSpinner, listing.loading,
                   listing.error ? QStringLiteral("Error loading perceptual reading stories: ") + *listing.error
                   : files.isEmpty() ? QStringLiteral("No perceptual reading stories available.")
                                     : QString());
    // Only an empty selection is filled in, so that the file on show is also the one in the state.
    // A stored name that is missing from the list is left as it is, though the picker shows the
    // first file.
    if (shown && state.selectedPerceptReadingStory.isEmpty()) {
        const QString file = *shown;
        afterFrame([this, file] {
            if (auto *c = controller())
                c->setPerceptReadingStory(file);
        });
    }
    const int wpm = state.selectedPerceptWpm;
    m_speedLine->setText(QStringLiteral("Perceptual Reading Speed (WPM): ") +
                         (wpm == 0 ? QStringLiteral("Test Speed") : QString::number(std::clamp(wpm, 10, 1000))));
    m_testSpeed->setChecked(wpm == 0);
    // At 0 the slider and number box rest at 10, disabled, until the tick is removed.
    m_speed->setValue(wpm, wpm != 0);
}

#include "moc_programme_stations.cpp"
