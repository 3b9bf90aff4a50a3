/*
 * Runs one game round in a frame that is built once, around a panel that is replaced as the state
 * changes. Clicks and keys call ArcadeMissionScreenState; its changed signal queues a rebuild,
 * which reads the state afresh and picks the result, pause, feedback, trial or briefing panel.
 * Leaving ends in closeWith(), either at once or after leave() has asked in a dialog. It disposes
 * of the state and pops the screen with the saved record, or with an empty value if nothing was
 * saved.
 */
#include "features/arcade/hub/platform/games/arcade_mission_screen.h"

#include "features/arcade/hub/platform/games/arcade_mission_briefing.h"
#include "features/arcade/hub/platform/games/arcade_mission_feedback_card.h"
#include "features/arcade/hub/platform/games/arcade_mission_pause_panel.h"
#include "features/arcade/hub/platform/games/arcade_mission_plain_board.h"
#include "features/arcade/hub/platform/games/cognitive_mission_board.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_wallet.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "features/arcade/hub/zoralune/zoralune_mission_board.h"
#include "core/error_zone.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

// The top bar's sound switches: a speaker with waves or a cross, a note with or without a bar.
QIcon missionSwitchIcon(bool music, bool on)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(ArcadeColour::mist);
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (music) {
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(12, 28, 10, 8));
        painter.drawEllipse(QRectF(28, 24, 10, 8));
        painter.drawLine(QPointF(21, 32), QPointF(21, 12));
        painter.drawLine(QPointF(37, 28), QPointF(37, 8));
        painter.drawLine(QPointF(21, 12), QPointF(37, 8));
    } else {
        QPainterPath speaker;
        speaker.moveTo(8, 19);
        speaker.lineTo(15, 19);
        speaker.lineTo(24, 11);
        speaker.lineTo(24, 37);
        speaker.lineTo(15, 29);
        speaker.lineTo(8, 29);
        speaker.closeSubpath();
        painter.fillPath(speaker, ink);
        if (on) {
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. A
            // start of -60 and a span of 120 degrees give a wave from -60 to +60, bulging away
            // from the speaker.
            painter.drawArc(QRectF(22, 16, 10, 16), -60 * 16, 120 * 16);
            painter.drawArc(QRectF(22, 10, 18, 28), -60 * 16, 120 * 16);
        }
    }
    if (!on) {
        painter.setPen(QPen(QColor::fromRgba(ArcadeColour::cognitiveAccent), 3, Qt::SolidLine, Qt::RoundCap));
        // The note gets one stroke right across, from (10, 40) to (40, 8). The speaker gets two
        // that cross between x 29 and 40, where its waves would be.
        painter.drawLine(QPointF(music ? 10 : 29, music ? 40 : 18), QPointF(music ? 40 : 40, music ? 8 : 30));
        if (!music)
            painter.drawLine(QPointF(29, 30), QPointF(40, 18));
    }
    return QIcon(pixmap);
}

} // namespace

ArcadeMissionScreen::ArcadeMissionScreen(ArcadeMissionScreenArguments arguments, QWidget *parent)
    : QWidget(parent), m_state(new ArcadeMissionScreenState(std::move(arguments), this))
{
    setObjectName(QStringLiteral("ArcadeMissionScreen"));
    setFocusPolicy(Qt::StrongFocus);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Every state other than active counts as background, so a merely inactive app also
        // disables the pause button and the keys.
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { m_state->setInBackground(state != Qt::ApplicationActive); });
    }
    connect(m_state, &ArcadeMissionScreenState::changed, this, &ArcadeMissionScreen::scheduleRebuild);
    // The back move closes at once while nothing is at stake; a saved round still goes back to the
    // opener, so that it can show the result it stored.
    Navigator::setBackHandler(this, [this] {
        if (m_state->canLeave())
            closeWith(m_state->saved() && m_state->result() ? QVariant::fromValue(*m_state->result()) : QVariant());
        else
            ErrorZone::launch(leave(), this);
    });
    // The keeper and the frame must both exist before the first rebuild: rebuild() calls rescue(),
    // which uses the keeper, and it writes to the labels and the column that buildFrame() creates.
    m_keep.keeper = new QWidget(this);
    m_keep.keeper->hide();
    buildFrame();
    rebuild();
}

ArcadeMissionScreen::~ArcadeMissionScreen()
{
    // The link is cut first, so that a change signalled during dispose() cannot queue a rebuild on
    // a screen that is being destroyed. After closeWith() this is the second call of dispose(),
    // which therefore has to accept being repeated.
    disconnect(m_state, nullptr, this, nullptr);
    m_state->dispose();
}

// Turns the value that the screen was popped with back into a record. The type must match exactly,
// which is what makes the cast valid. The empty value passed when nothing was saved does not match
// and gives nullopt.
std::optional<ArcadeGameSession> ArcadeMissionScreen::recordOf(const QVariant &result)
{
    if (result.metaType() != QMetaType::fromType<ArcadeGameSession>())
        return std::nullopt;
    return *static_cast<const ArcadeGameSession *>(result.constData());
}

QString ArcadeMissionScreen::title() const
{
    return ArcadeCopy::forLanguage(m_state->arguments().language).game(m_state->arguments().game);
}

// Runs once, from the constructor. Texts and switches that depend on the state are left blank
// here, and rebuild() fills them in through the member pointers.
void ArcadeMissionScreen::buildFrame()
{
    const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(m_state->gameId());
    auto *frame = new QWidget;
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);

    auto *bar = new QHBoxLayout;
    const QString backText = m_state->arguments().checkModule
                                 ? m_state->tr(QStringLiteral("Back to check"), QStringLiteral("Terug na toets"))
                                 : m_state->tr(QStringLiteral("Back to Arcade"), QStringLiteral("Terug na Arcade"));
    // Lilac under the buttons' dark ink: the icon button's navy lightened read 2.3 : 1 with it.
    m_back = new SpaceButton(
        backText, QIcon(), QColor::fromRgba(ArcadeColour::lilac), 14,
        [this] { ErrorZone::launch(leave(), this); }, frame);
    m_back->setObjectName(QStringLiteral("missionBack"));
    bar->addWidget(m_back);
    m_title = plainLabel(title(), frame, QStringLiteral("missionTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    bar->addWidget(m_title, 1);
    // The two sound buttons are created together or not at all, which is why rebuild() tests only
    // m_effects before it uses both.
    if (m_state->zoralune()) {
        // The handlers use audio() without a test and rely on rebuild(), which disables both
        // buttons unless the audio exists and is loaded.
        m_effects = new SpaceIconButton(QIcon(), m_state->tr(QStringLiteral("Sound effects"), QStringLiteral("Klankeffekte")),
                                        [this] { ErrorZone::launch(m_state->audio()->toggleEffects()); }, frame);
        m_effects->setObjectName(QStringLiteral("missionEffects"));
        m_effects->setAccessibleName(m_effects->toolTip());
        m_music = new SpaceIconButton(QIcon(), m_state->tr(QStringLiteral("Music"), QStringLiteral("Musiek")),
                                      [this] { ErrorZone::launch(m_state->audio()->toggleMusic()); }, frame);
        m_music->setObjectName(QStringLiteral("missionMusic"));
        m_music->setAccessibleName(m_music->toolTip());
        bar->addWidget(m_effects);
        bar->addWidget(m_music);
    }
    m_pause = new SpaceButton(
        QString(), QIcon(), QColor::fromRgba(ArcadeColour::violet), 14,
        [this] {
            if (m_state->paused())
                m_state->resume();
            else
                m_state->pause();
        },
        frame);
    m_pause->setObjectName(QStringLiteral("missionPause"));
    bar->addWidget(m_pause);
    outer->addLayout(bar);

    m_choiceLine = plainLabel(QString(), frame, QStringLiteral("missionChoiceLine"));
    outer->addWidget(m_choiceLine);
    m_startingBar = new QProgressBar(frame);
    // A range from 0 to 0 turns the bar into a busy indicator without a value.
    m_startingBar->setRange(0, 0);
    m_startingBar->setFixedHeight(4);
    m_startingBar->setTextVisible(false);
    outer->addWidget(m_startingBar);
    m_messageLine = plainLabel(QString(), frame, QStringLiteral("missionMessage"));
    outer->addWidget(m_messageLine);

    m_scroll = new QScrollArea(frame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(holder);
    column->setMaximumWidth(m_state->zoralune() ? kGalaxyWidth : kCheckWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last while each panel is inserted at index 0, so a short panel sits at the
    // top instead of being spread over the height.
    m_column->addStretch(1);
    row->addStretch();
    // The factor of 100 against two spacers without one lets the column take the width up to its
    // maximum. Beyond that, the rest goes to both sides and keeps it centred.
    row->addWidget(column, 100);
    row->addStretch();
    setSeeThroughPage(m_scroll, holder);
    outer->addWidget(m_scroll, 1);

    // Stays null outside Zoralune mode and for a game without an expedition; the backdrop is then
    // created without a galaxy.
    QWidget *galaxy = nullptr;
    if (m_state->zoralune() && expedition)
        galaxy = new zoralune::ZoraluneBackdrop(nullptr, *expedition, false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(frame, RevezWallet{}, galaxy, this));
}

// Folds several changes into one rebuild: three signals from one handler queue a single call for a
// later turn of the event loop. The delay also lets the click that caused the change finish before
// its panel is replaced.
void ArcadeMissionScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_rebuildQueued)
            rebuild();
    }, Qt::QueuedConnection);
}

// Rebuilds without waiting for the event loop. A call that is already queued then does nothing,
// because rebuild() clears the flag which that call tests.
void ArcadeMissionScreen::rebuildNow()
{
    rebuild();
}

void ArcadeMissionScreen::rebuild()
{
    m_rebuildQueued = false;
    ArcadeMissionScreenState &state = *m_state;
    // A control of the old panel that held the focus goes with it: the keys come back to the screen
    // so that Enter and the digits keep working after a tap.
    const QWidget *focus = QApplication::focusWidget();
    // Has to be read before the old panel is hidden, since hiding a widget that contains the focus
    // takes the focus away from it.
    const bool hadFocus = focus && (focus == this || (m_panel && m_panel->isAncestorOf(focus)));

    // The window is in milliseconds and is cut to whole seconds for the text: 8000 reads as 8, and
    // 2500 as 2. It is asked for only once the round has started.
    const std::optional<qint64> window = state.started() ? state.choiceWindow() : std::nullopt;
    const bool showChoice = window && !state.finished();
    m_choiceLine->setVisible(showChoice);
    if (showChoice)
        m_choiceLine->setText(state.tr(QStringLiteral("Choose within %1 seconds · Pause anytime"),
                                       QStringLiteral("Kies binne %1 sekondes · Onderbreek enige tyd"))
                                  .arg(*window / 1000));
    m_startingBar->setVisible(state.starting());
    // A finished round leaves its message to the result panel, which has its own status line and
    // retry button for it.
    const bool showMessage = state.message() && !state.paused() && !state.finished();
    m_messageLine->setVisible(showMessage);
    m_messageLine->setText(showMessage ? *state.message() : QString());

    // Matches leave(), which does nothing while the state is busy.
    m_back->setEnabled(!state.busy());
    if (m_effects) {
        GameAudioController *audio = state.audio();
        const bool loaded = audio && audio->isLoaded();
        m_effects->setEnabled(loaded);
        m_music->setEnabled(loaded);
        // Until the audio is loaded both switches are drawn as off, whatever their settings are.
        m_effects->setIcon(missionSwitchIcon(false, loaded && audio->effectsEnabled()));
        m_music->setIcon(missionSwitchIcon(true, loaded && audio->musicEnabled()));
    }
    const bool pausable = state.started() && !state.finished();
    m_pause->setVisible(pausable);
    m_pause->setText(state.paused() ? state.tr(QStringLiteral("Resume game"), QStringLiteral("Hervat speletjie"))
                                    : state.tr(QStringLiteral("Pause game"), QStringLiteral("Onderbreek speletjie")));
    m_pause->setEnabled(!state.inBackground());

    // Comes before the removal of the old panel, whichever kind it is, so that the kept widgets
    // are out of it in time. With nothing kept it does nothing.
    m_keep.rescue();
    if (m_panel) {
        m_panel->hide();
        // The deletion is put off because rebuildNow() might be called from a handler inside this
        // panel, which must be able to return first. Hiding it takes it off the screen at once.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // The first match wins, so the order matters. A finished round shows its result even if it is
    // also paused, and a pause covers the feedback as well as the board. The briefing is left for
    // a round that has not started.
    if (state.finished()) {
        MissionResultActions actions;
        actions.retrySave = [this] { ErrorZone::launch(m_state->save(), this); };
        actions.back = [this] { ErrorZone::launch(leave(), this); };
        actions.again = [this] { m_state->again(); };
        m_panel = buildMissionResultPanel(state, m_keep, actions);
    } else if (state.paused() && state.started()) {
        m_panel = buildMissionPausePanel(state, [this] { m_state->resume(); });
    } else if (state.feedback()) {
        m_panel = buildMissionFeedbackCard(state, [this] { m_state->advance(); });
    } else if (state.started()) {
        m_panel = buildTrial();
    } else {
        m_panel = buildMissionBriefing(state, title(), [this] { ErrorZone::launch(m_state->start(), this); });
    }
    m_panel->setObjectName(m_panel->objectName().isEmpty() ? QStringLiteral("missionPanel") : m_panel->objectName());
    m_column->insertWidget(0, m_panel);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

// Chooses the board for the current trial. A trial with a cognitive step gets the cognitive board
// in either mode. Zoralune mode comes next, but falls through to the plain board when the game id
// has no expedition. All three boards get the same two callbacks, so answering and retrying work
// alike on each.
QWidget *ArcadeMissionScreen::buildTrial()
{
    ArcadeMissionScreenState &state = *m_state;
    const ArcadeMissionTrial &trial = state.engine().current();
    const int round = int(state.engine().responses().size());
    auto choose = [this](const QString &option) { m_state->answer(option); };
    auto retry = [this] { ErrorZone::launch(m_state->commitAnswer(), this); };
    const QString &language = state.arguments().language;
    if (trial.cognitiveStep) {
        return new SpacePanel(new CognitiveMissionBoard(trial, state.gameId(), language, round, state.previewing(),
                                                        state.answerPending(), state.recording(), choose, retry));
    }
    if (state.zoralune()) {
        if (const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(state.gameId())) {
            return new SpacePanel(new ZoraluneMissionBoard(*expedition, trial, round, ArcadeMissionEngine::total, language,
                                                           state.previewing(), state.recording(), state.answerPending(),
                                                           choose, retry));
        }
    }
    return buildMissionPlainBoard(state, choose, retry);
}

// Takes the focus whenever the screen is shown, so that Enter, Escape and the digits work without
// a click first.
void ArcadeMissionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

// The keys that the screen claims for itself, shared by the press and the release handler. Others
// go to the base class.
bool ArcadeMissionScreen::handledKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        return true;
    default:
        return false;
    }
}

// True only when a child of the screen, such as a button, has the focus. It is false when the
// screen itself has it, or a widget outside the screen.
bool ArcadeMissionScreen::focusElsewhere() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != this && isAncestorOf(focus);
}

// Nothing happens on release, as the press has done the work. Accepting the event keeps the
// release of a claimed key from travelling on to the parent widget.
void ArcadeMissionScreen::keyReleaseEvent(QKeyEvent *event)
{
    if (!handledKey(event->key()) || m_state->finished()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

// Passes the key through the round's stages, and the first that applies uses it up. Enter resumes
// a pause, starts the round, goes on from the feedback or sends a pending answer again. Digits and
// Space count as answers only when none of these stages holds and the preview is over.
void ArcadeMissionScreen::keyPressEvent(QKeyEvent *event)
{
    ArcadeMissionScreenState &state = *m_state;
    const int key = event->key();
    if (!handledKey(key) || state.finished()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // While a child has the focus, Enter and Space stay out of the round: Enter on the back button
    // must not start the game as well. Escape and the digits still work then.
    if ((enter || key == Qt::Key_Space) && focusElsewhere()) {
        event->ignore();
        return;
    }
    event->accept();
    // A held key would otherwise flip the pause on and off or answer the next question too. The
    // event is already accepted, so these presses go no further.
    if (event->isAutoRepeat() || state.leaveDialogOpen() || state.inBackground())
        return;
    // Stands before the busy test, so Escape still reaches pause() and resume() while the state is
    // busy. Before the start it does nothing, yet the key is used up.
    if (key == Qt::Key_Escape) {
        if (state.started()) {
            if (state.paused())
                state.resume();
            else
                state.pause();
        }
        return;
    }
    if (state.busy())
        return;
    if (state.paused()) {
        if (enter)
            state.resume();
        return;
    }
    if (!state.started()) {
        if (enter)
            ErrorZone::launch(state.start(), this);
        return;
    }
    if (state.feedback()) {
        if (enter)
            state.advance();
        return;
    }
    if (state.answerPending()) {
        if (enter)
            ErrorZone::launch(state.commitAnswer(), this);
        return;
    }
    if (state.previewing())
        return;
    const QStringList &options = state.engine().current().options;
    if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        // The digit keys have consecutive codes, so the key 3 gives n = 3 and the option at index
        // 2. With only two options the size test stops it.
        const int n = key - Qt::Key_1 + 1;
        if (options.size() >= n)
            state.answer(options.at(n - 1));
    } else if (key == Qt::Key_Space && state.gameId() == QLatin1String("space_radar") && !options.isEmpty()) {
        // Space does the same as the digit 1 here. The condition has already ruled out an empty
        // list, which first() does not allow.
        state.answer(options.first());
    }
}

// Leaves the screen, after a question if the state does not allow leaving freely. A call does
// nothing while the state is busy, while the question is open or once closing has begun, so
// repeated clicks neither stack dialogs nor close twice.
QCoro::Task<> ArcadeMissionScreen::leave()
{
    if (m_state->busy() || m_state->leaveDialogOpen() || m_closing)
        co_return;
    // The screen may be destroyed while the coroutine waits for the dialog. This pointer tells
    // afterwards whether its members may still be touched.
    QPointer<ArcadeMissionScreen> self(this);
    if (!m_state->canLeave()) {
        // The returned flag is kept during the wait and handed to stayAfterLeaveDialog(), so that
        // staying can treat a round that was running differently from one that was not.
        const bool wasRunning = m_state->beginLeaveDialog();
        QPointer<QDialog> dialog = new QDialog(this);
        m_leaveDialog = dialog.data();
        dialog->setObjectName(QStringLiteral("missionLeaveDialog"));
        dialog->setWindowTitle(m_state->tr(QStringLiteral("Leave this game?"), QStringLiteral("Verlaat hierdie speletjie?")));
        auto *layout = new QVBoxLayout(dialog);
        QLabel *heading = plainLabel(dialog->windowTitle(), dialog);
        QFont font = heading->font();
        font.setBold(true);
        font.setPixelSize(20);
        heading->setFont(font);
        layout->addWidget(heading);
        layout->addWidget(plainLabel(
            m_state->finished()
                ? m_state->tr(QStringLiteral("Your result has not been saved. Stay to retry saving it."),
                              QStringLiteral("Jou uitslag is nie gestoor nie. Bly om dit weer te probeer stoor."))
                : m_state->tr(QStringLiteral("This round is unfinished. Stay to finish it and save your result."),
                              QStringLiteral("Hierdie rondte is onvoltooid. Bly om dit klaar te maak en jou uitslag te stoor.")),
            dialog, QStringLiteral("missionLeaveText")));
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *stay = new QPushButton(m_state->tr(QStringLiteral("Stay in game"), QStringLiteral("Bly in speletjie")), dialog);
        stay->setObjectName(QStringLiteral("missionStay"));
        auto *go = new QPushButton(m_state->tr(QStringLiteral("Leave game"), QStringLiteral("Verlaat speletjie")), dialog);
        go->setObjectName(QStringLiteral("missionLeave"));
        // Escape and the dialog's own close button end in reject too, so anything but the leave
        // button means staying.
        connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
        row->addWidget(stay);
        row->addWidget(go);
        layout->addLayout(row);
        // Unlike exec(), open() returns at once and starts no nested event loop; the coroutine
        // does the waiting on the next line.
        dialog->open();
        const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
        // The dialog is a child of the screen and is deleted with it, so both pointers are tested
        // after the wait before anything is used.
        if (dialog)
            dialog->deleteLater();
        if (!self)
            co_return;
        m_leaveDialog = nullptr;
        if (answer != QDialog::Accepted) {
            m_state->stayAfterLeaveDialog(wasRunning);
            co_return;
        }
    }
    // The state is read after the wait, so a result that was saved while the dialog was open is
    // still passed on.
    closeWith(m_state->saved() && m_state->result() ? QVariant::fromValue(*m_state->result()) : QVariant());
}

// Both the back handler and leave() end here. The flag makes sure that only the first call pops,
// since a second pop could remove the page underneath. The state is disposed of before the pop.
void ArcadeMissionScreen::closeWith(const QVariant &result)
{
    if (m_closing)
        return;
    m_closing = true;
    m_state->dispose();
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(result);
}
