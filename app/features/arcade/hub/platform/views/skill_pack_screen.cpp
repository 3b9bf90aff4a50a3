/*
 * Shows one skill pack as a page with its progress, its activities and the buttons to start a
 * session or take the check. The state object holds the data and does the work; each time it
 * reports a change, rebuild() makes a new body and swaps it into a frame that stays for the
 * screen's life. The constructor draws a first version, and the first show draws it again and
 * starts loading. Clicks go to the state as launched tasks. Both ways of leaving tell the state to
 * close before the screen itself goes.
 */
#include "features/arcade/hub/platform/views/skill_pack_screen.h"
#include "features/arcade/hub/platform/space_theme.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/error_zone.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using check_page::kAccent;
using check_page::kMuted;

QLabel *line(const QString &text, QWidget *parent, int pixelSize, const QString &objectName, bool bold = false,
             const QColor &colour = check_page::kText)
{
    return check_page::text(text, parent, pixelSize, bold, objectName, colour);
}

QLabel *heading(const QString &text, QWidget *parent, const QString &objectName)
{
    return line(text, parent, 13, objectName, true, kAccent);
}

// Picks the text key for a trend. The practice case breaks out to the last return, which also
// serves any value outside the enum, so the caller gets a usable key in each case.
QString trendKey(SkillPackProgress::Trend trend)
{
    switch (trend) {
    case SkillPackProgress::Trend::unknown:
        return QStringLiteral("setTrend.unknown");
    case SkillPackProgress::Trend::improving:
        return QStringLiteral("setTrend.improving");
    case SkillPackProgress::Trend::steady:
        return QStringLiteral("setTrend.steady");
    case SkillPackProgress::Trend::practice:
        break;
    }
    return QStringLiteral("setTrend.practice");
}

// The filled style marks the main action and the outlined one the secondary. Both define a
// disabled look, because rebuild() disables these buttons while the state is busy.
QPushButton *actionButton(const QString &text, QWidget *parent, const QString &objectName, bool primary)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setStyleSheet(
        primary ? lookSheet(QStringLiteral(
            "QPushButton { background: %arcade.lit%; color: %arcade.onLit%; border: none; "
            "border-radius: 14px; font-weight: 800; padding: 8px 18px; }"
            "QPushButton:disabled { background: %arcade.disabledControl%; color: %arcade.onDisabledControl%; }"))
                : lookSheet(QStringLiteral("QPushButton { background: transparent; color: %arcade.lit%; "
                                           "border: 1px solid %arcade.lit%; border-radius: 14px; font-weight: 700; "
                                           "padding: 8px 18px; }"
                                           "QPushButton:disabled { color: %arcade.onDisabledControl%; border-color: "
                                           "%arcade.disabledControl%; }")));
    return button;
}

} // namespace

// The state has to exist before the frame, since the title comes from its pack; it is created with
// this screen as its parent. The signal is connected before anything is loaded, so no change can
// be missed.
SkillPackScreen::SkillPackScreen(SkillPackDefinition pack, ArcadePlatformStore journal,
                                 SkillPackScreenState::PlayAction onPlay, SkillPackScreenState::CheckAction onCheck,
                                 QWidget *parent)
    : QWidget(parent),
      m_state(new SkillPackScreenState(std::move(pack), std::move(journal), std::move(onPlay), std::move(onCheck), this))
{
    setObjectName(QStringLiteral("skill-pack-screen"));
    const ArcadeCopy copy = ArcadeCopy::of(this);
    // These texts are a first guess at the language, as the screen may not yet stand in its final
    // place; rebuild() sets them again.
    m_frame = CheckPageFrame::build(this, copy.afrikaans() ? QStringLiteral("Terug") : QStringLiteral("Back"),
                                    copy.pack(m_state->pack()), [this] { closeScreen(); }, kMaxContentWidth);
    m_frame.title->setObjectName(QStringLiteral("skill-pack-title"));
    connect(m_state, &SkillPackScreenState::changed, this, &SkillPackScreen::rebuild);
    rebuild();
}

void SkillPackScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set before the work starts, so hiding and showing the screen again does not load a second
    // time, not even after a failed load.
    if (!m_started) {
        m_started = true;
        // The texts follow the language scope the screen now stands in.
        rebuild();
        ErrorZone::launch(m_state->load(), this);
    }
}

void SkillPackScreen::closeEvent(QCloseEvent *event)
{
    // Covers a window closed from outside, which does not pass through closeScreen().
    m_state->close();
    QWidget::closeEvent(event);
}

void SkillPackScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language event can arrive before the constructor has built the frame, and rebuild() uses
    // the title without checking it.
    if (event->type() == QEvent::LanguageChange && m_frame.title)
        rebuild();
}

// The back button's way out. The state is closed here first because popping the screen need not
// send it a close event. Without a navigator that can pop, the widget closes itself, and
// closeEvent() then closes the state a second time, so that call must bear repeating.
void SkillPackScreen::closeScreen()
{
    m_state->close();
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->canPop())
        navigator->pop();
    else
        close();
}

// Draws the page from the current state. The frame's title and back button are updated in place,
// while the body is made anew and shows one of three things: an error, a waiting bar or the full
// page.
void SkillPackScreen::rebuild()
{
    // One copy object serves the whole pass and is handed to the helpers, so the page cannot mix
    // languages.
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_frame.title->setText(copy.pack(m_state->pack()));
    const QString back = copy.afrikaans() ? QStringLiteral("Terug") : QStringLiteral("Back");
    m_frame.back->setToolTip(back);
    m_frame.back->setAccessibleName(back);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("skill-pack-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // These point into the old body. Clearing them first means they are null, not dangling, while
    // the page shows an error or is still loading.
    m_start = nullptr;
    m_check = nullptr;
    m_bar = nullptr;
    const std::optional<SkillPackProgress> progress = m_state->progress();
    // Failure is tested first, so it wins even if some progress is present. The missing progress
    // tested next means that loading has not finished.
    if (m_state->loadFailed()) {
        column->addWidget(line(copy.text(QStringLiteral("setLoadError")), body, 16, QStringLiteral("skill-pack-error"),
                               false, check_page::kError));
    } else if (!progress) {
        auto *waiting = new QProgressBar(body);
        waiting->setObjectName(QStringLiteral("skill-pack-loading"));
        // An empty range makes Qt draw a moving busy bar instead of a percentage.
        waiting->setRange(0, 0);
        waiting->setTextVisible(false);
        column->addWidget(waiting);
    } else {
        const SkillPackDefinition &pack = m_state->pack();
        column->addWidget(line(copy.packSummary(pack), body, 22, QStringLiteral("skill-pack-summary"), true));
        column->addWidget(progressPanel(copy, *progress));
        // The bar is made inside progressPanel(), so it is looked up by name. This works only
        // after the panel has been added to the column, which makes it a descendant of the body.
        m_bar = body->findChild<QProgressBar *>(QStringLiteral("skill-pack-bar"));
        // Counts the session to come, not those behind: with none completed it says 1, after five
        // it says 6.
        column->addWidget(line(copy.text(QStringLiteral("session"), {{"count", int(progress->completed().size()) + 1}}), body,
                               20, QStringLiteral("skill-pack-session"), true));
        column->addWidget(line(copy.text(QStringLiteral("setSchedule"),
                                         {{"sessions", pack.sessionsPerWeek}, {"weeks", kScheduleWeeks}}),
                               body, 14, QStringLiteral("skill-pack-schedule"), false, kMuted));
        column->addWidget(heading(copy.text(QStringLiteral("skillsTrained")), body, QStringLiteral("skill-pack-heading")));
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const QString &label : pack.skillLabels) {
            QLabel *chip = line(copy.skill(label), body, 13, QStringLiteral("skill-pack-skill"), true);
            chip->setWordWrap(false);
            chip->setStyleSheet(lookSheet(QStringLiteral("background: %arcade.lit/0.14%; border-radius: 12px; "
                                                         "padding: 4px 10px;")));
            chips->addWidget(chip);
        }
        // Takes up the spare width so the chips keep their own size at the leading edge.
        chips->addStretch(1);
        column->addLayout(chips);
        column->addWidget(activities(copy));
        // Adds up the games the repository knows; an unknown id adds nothing. Games of 3 and 4
        // minutes with one unknown id give 7.
        int minutes = 0;
        for (const QString &id : pack.games) {
            if (const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id))
                minutes += game->estimatedMinutes;
        }
        column->addWidget(line(copy.text(QStringLiteral("minutes"), {{"minutes", minutes}}), body, 14,
                               QStringLiteral("skill-pack-minutes"), false, kMuted));
        // Read once, so the label and the enabled state of both buttons agree within one pass.
        const bool busy = m_state->busy();
        // Busy comes before the run: while saving, the label says so even if a session is under
        // way.
        const QString startKey = busy                    ? QStringLiteral("saving")
                                 : m_state->currentRun() ? QStringLiteral("continueSession")
                                                         : QStringLiteral("startSession");
        m_start = actionButton(copy.text(startKey), body, QStringLiteral("skill-pack-start"), true);
        m_start->setEnabled(!busy && m_state->canPlay());
        // The click handlers hold a guarded pointer, which turns null once the state is destroyed,
        // so a late click does nothing.
        QPointer<SkillPackScreenState> state(m_state);
        connect(m_start, &QPushButton::clicked, this, [this, state] {
            if (state)
                ErrorZone::launch(state->play(), this);
        });
        column->addWidget(m_start);
        // Without an available check, neither the button nor its note is built and m_check stays
        // null.
        if (m_state->checkAvailable()) {
            m_check = actionButton(copy.text(QStringLiteral("setCheck")), body, QStringLiteral("skill-pack-check"), false);
            m_check->setEnabled(!busy);
            connect(m_check, &QPushButton::clicked, this, [this, state] {
                if (state)
                    ErrorZone::launch(state->check(), this);
            });
            column->addWidget(m_check);
            column->addWidget(line(copy.text(QStringLiteral("checkCompare")), body, 13,
                                   QStringLiteral("skill-pack-check-note"), false, kMuted));
        }
    }
    // Keeps the content at the top when the page is taller than it needs.
    column->addStretch(1);
    // The old body may hold the button whose click led here: it goes once that click returns.
    m_frame.replaceBody(m_body, body);
}

// Builds the progress card, without a parent until rebuild() adds it to the page.
QWidget *SkillPackScreen::progressPanel(const ArcadeCopy &copy, const SkillPackProgress &progress) const
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("skill-pack-progress"));
    // The rule is tied to the object name, so the background and rounding do not spread to the
    // labels and the bar inside.
    panel->setStyleSheet(lookSheet(QStringLiteral("#skill-pack-progress { background: %arcade.text/0.06%; "
                                                  "border-radius: 16px; }")));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(heading(copy.text(QStringLiteral("setProgress")), panel, QStringLiteral("skill-pack-heading")));
    column->addWidget(line(copy.text(QStringLiteral("setSummary"),
                                     {{"sessions", int(progress.completed().size())}, {"minutes", progress.minutes()}}),
                           panel, 15, QStringLiteral("skill-pack-totals")));
    column->addWidget(line(copy.text(QStringLiteral("practiceDays"), {{"count", progress.practiceDays()}}), panel, 15,
                           QStringLiteral("skill-pack-days")));
    column->addWidget(line(copy.text(trendKey(progress.trendKind())), panel, 15, QStringLiteral("skill-pack-trend"), true));
    // The comparison needs both values; with just one the line is left out. The fractions are
    // shown as rounded percentages, so 0.625 becomes 63.
    if (const std::optional<double> baseline = progress.baseline(), latest = progress.latest(); baseline && latest) {
        column->addWidget(line(copy.text(QStringLiteral("setAccuracy"), {{"before", qRound(*baseline * 100.0)},
                                                                         {"after", qRound(*latest * 100.0)}}),
                               panel, 14, QStringLiteral("skill-pack-accuracy"), false, kMuted));
    }
    // A pack without games shows an empty bar instead of dividing by zero. The division is done in
    // double because whole numbers would give 0 for 2 of 5, where the bar needs 0.4.
    const qsizetype games = m_state->pack().games.size();
    column->addWidget(arcadeBar(games > 0 ? double(m_state->doneCount()) / double(games) : 0.0, kAccent,
                                roleAt(ArcadeColour::veil, 31), 8, QStringLiteral("skill-pack-bar"), panel));
    return panel;
}

// Lists the pack's games in their set order, each numbered from 1 and marked as saved or still to
// play.
QWidget *SkillPackScreen::activities(const ArcadeCopy &copy) const
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("skill-pack-activities"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(copy.text(QStringLiteral("activities")), list, QStringLiteral("skill-pack-heading")));
    const SkillPackDefinition &pack = m_state->pack();
    const int done = m_state->doneCount();
    for (int i = 0; i < pack.games.size(); ++i) {
        const QString &id = pack.games.at(i);
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
        // Progress is a count, not a set of ids, so the first games in pack order are taken as the
        // done ones: with a count of 2, rows 1 and 2 are saved and row 3 is not.
        const bool saved = i < done;
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("skill-pack-activity"));
        row->setProperty("saved", saved);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("skill-pack-activity-icon"));
        icon->setPixmap((saved ? LessonIcons::checkCircle(kAccent) : LessonIcons::play(kMuted)).pixmap(28, 28));
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // An id the repository does not know still gets its row, with the bare id as its title, so
        // the numbering and the saved marks stay in step with the pack.
        texts->addWidget(line(QString::number(i + 1) + QStringLiteral(". ") +
                                  (game ? copy.game(*game) : id),
                              row, 16, QStringLiteral("skill-pack-activity-title"), true));
        texts->addWidget(line(copy.text(saved ? QStringLiteral("saved") : QStringLiteral("roundThenReturn")), row, 13,
                              QStringLiteral("skill-pack-activity-note"), false, kMuted));
        rowLayout->addLayout(texts, 1);
        column->addWidget(row);
    }
    return list;
}
