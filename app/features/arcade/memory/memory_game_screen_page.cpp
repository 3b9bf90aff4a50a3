/*
 * Builds the play screen's pages and overlays and keeps them in step with the controller, which
 * holds the game's state and makes the decisions. The first showEvent() builds the loading page
 * and opens the controller; from then on its changed signal runs refresh(), which picks the intro,
 * loading or ready page and adds the saving layer or results panel on top. The board arrives
 * through the mountBoard callback and stays hidden until buildReady() places it. Leaving goes the
 * other way: buttons and the back move call the controller, which answers with popRequested, and
 * popLater() removes the page.
 */
#include "features/arcade/memory/memory_game_screen.h"

#include "core/error_zone.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_hud_overlay.h"
#include "features/arcade/memory/memory_phase_progress.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "platform/routing/navigator.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/warm_up.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// After the board's first frames, while the child looks at the cards.
constexpr int kResultsWarmUpDelay = 400;

QLabel *mgsLabel(const QString &text, double size, QFont::Weight weight, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text, so a message containing angle brackets is
    // shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(memory_look::font(size, weight, parent));
    // The page's words are dark purple on its light ground, also under a look whose style sheet
    // names a light colour for every label.
    keepTextColour(label, QColor::fromRgba(MemoryColour::darkPurple));
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget *mgsSpinner(QWidget *parent)
{
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(QStringLiteral("memory-spinner"));
    // A progress bar whose minimum and maximum are both 0 shows Qt's busy animation instead of a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    return spinner;
}

} // namespace

MemoryGameScreen::MemoryGameScreen(MemoryGameScreenArguments arguments, QWidget *parent)
    : QWidget(parent), m_controller(new MemoryGameScreenController(std::move(arguments), this))
{
    setObjectName(QStringLiteral("MemoryGameScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    layout->addWidget(new MemoryBackdrop(m_stack));

    // The controller makes the game and this screen makes its widget. The surface is a child of
    // the screen but sits in no layout yet, so it is hidden until buildReady() adopts it;
    // otherwise it could show above the loading page. Timers given in the arguments take the place
    // of the system ones.
    m_controller->mountBoard = [this](std::unique_ptr<MemoryGame> game) {
        m_surface = new GameLoopWidget(std::move(game),
                                       m_controller->arguments().timers ? *m_controller->arguments().timers
                                                                        : TimerFactory::system(),
                                       this);
        m_surface->hide();
        m_surface->setObjectName(QStringLiteral("memory-board"));
    };
    // The controller may ask for a pause before a board exists, so a missing surface is simply
    // ignored.
    m_controller->setLoopPaused = [this](bool paused) {
        if (!m_surface)
            return;
        if (paused)
            m_surface->pause();
        else
            m_surface->resume();
    };
    // changed can alter pages and overlays and so runs the full refresh, while tick rewrites just
    // the status line and leaves the layout alone.
    connect(m_controller, &MemoryGameScreenController::changed, this, &MemoryGameScreen::refresh);
    connect(m_controller, &MemoryGameScreenController::tick, this, &MemoryGameScreen::refreshStatus);
    connect(m_controller, &MemoryGameScreenController::message, this,
            [this](const QString &text, std::chrono::milliseconds duration) {
                if (Navigator *navigator = Navigator::of(this))
                    navigator->showSnackBar(text, duration);
            });
    connect(m_controller, &MemoryGameScreenController::completionFailed, this, &MemoryGameScreen::showCompletionFailure);
    connect(m_controller, &MemoryGameScreenController::popRequested, this, &MemoryGameScreen::popLater);
}

// dispose() is called here, while the screen's members still exist, because the controller is a
// child object that Qt deletes later, in the QObject destructor. It stops the clock and starts the
// last save of an unfinished board. The back handler is then cleared so the host page keeps no
// handler for a screen that is gone.
MemoryGameScreen::~MemoryGameScreen()
{
    m_controller->dispose();
    if (QWidget *host = hostPage())
        Navigator::setBackHandler(host, {});
}

// Finds the navigator's page that is this screen or contains it. Back handling and popping must
// address that page, because the screen itself may be nested inside it. Returns null without a
// navigator or when no page holds the screen.
QWidget *MemoryGameScreen::hostPage() const
{
    const Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return nullptr;
    for (QWidget *page : navigator->pages()) {
        if (page == this || page->isAncestorOf(this))
            return page;
    }
    return nullptr;
}

void MemoryGameScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again, for instance after being hidden,
    // but the controller must be opened once and the pages built once.
    if (m_opened)
        return;
    m_opened = true;
    // The results panel's pictures, fonts and styles load while the board is played, not in the
    // frame that shows the panel.
    QTimer::singleShot(kResultsWarmUpDelay, this, [] {
        warmUpOnce("memory-results",
                   [] {
                       return new MemoryResultsOverlay(std::nullopt, MemoryResult::calculate(1, 4, 6, 20), std::nullopt,
                                                       std::nullopt, MemoryProgressUpdate{}, true, {}, {});
                   },
                   QSize(1280, 800));
    });
    // The order matters. refresh() uses the loading page, its spinner, error label and retry
    // button without null checks, so they must exist before open() can cause a changed signal. The
    // intro comes after open() and may still be missing during such a refresh, which is why
    // refresh() tests m_intro.
    buildLoading();
    m_controller->open();
    if (m_controller->timed())
        buildIntro();
    refresh();
}

void MemoryGameScreen::buildIntro()
{
    MemoryGameScreenController *c = m_controller;
    // The optional is dereferenced unchecked, so this method relies on being called for timed
    // games, as showEvent() does.
    const MemoryTimedChallenge challenge = *c->challenge();
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(mgsLabel(c->tr(QStringLiteral("Memory Grid"), QStringLiteral("Geheuerooster")), 22, QFont::Bold, page,
                              QStringLiteral("memory-intro-title")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto *timer = new QLabel(content);
    timer->setPixmap(
        memory_look::icon(memory_look::Icon::timer, QColor::fromRgba(MemoryColour::purple)).pixmap(40, 40));
    timer->setAlignment(Qt::AlignHCenter);
    column->addWidget(timer);
    const QString step = QString::number(challenge.step());
    column->addWidget(mgsLabel(c->tr(QStringLiteral("Timed challenge ") + step + QStringLiteral(" / 25"),
                                     QStringLiteral("Tyduitdaging ") + step + QStringLiteral(" / 25")),
                               20, QFont::Bold, content, QStringLiteral("memory-intro-step")));
    if (challenge.rulesVersion() == MemoryTimedChallenge::kVersion3) {
        column->addWidget(new MemoryPhaseProgress(challenge, c->arguments().afrikaans, content));
        const QString phase = QString::number(challenge.phase());
        column->addWidget(mgsLabel(c->tr(QStringLiteral("Phase ") + phase + QStringLiteral(" of 3 · the board grows each phase"),
                                         QStringLiteral("Fase ") + phase + QStringLiteral(" van 3 · die rooster groei met elke fase")),
                                   15, QFont::DemiBold, content, QStringLiteral("memory-intro-phase")));
    }
    const QString pairs = QString::number(challenge.pairs());
    // Milliseconds become seconds with one decimal, so 45500 reads as 45.5.
    const QString target = QString::number(challenge.targetMs() / 1000.0, 'f', 1);
    const QString master = QString::number(challenge.masterMs() / 1000.0, 'f', 1);
    const QString moves = QString::number(challenge.maximumPassingMoves());
    column->addWidget(mgsLabel(c->tr(QStringLiteral("Match all ") + pairs + QStringLiteral(" pairs within ") + target +
                                         QStringLiteral(" seconds, using at most ") + moves + QStringLiteral(" moves."),
                                     QStringLiteral("Pas al ") + pairs + QStringLiteral(" pare binne ") + target +
                                         QStringLiteral(" sekondes, met hoogstens ") + moves + QStringLiteral(" skuiwe.")),
                               16, QFont::Bold, content, QStringLiteral("memory-intro-targets")));
    column->addWidget(mgsLabel(
        c->tr(QStringLiteral("Study the board first. Earn 2 stars by meeting both targets; earn 3 with at least 90% accuracy inside ") +
                  master + QStringLiteral(" seconds. Complete all three phases to earn the level’s Revez."),
              QStringLiteral("Bestudeer eers die rooster. Verdien 2 sterre deur albei teikens te haal; verdien 3 met minstens 90% akkuraatheid binne ") +
                  master + QStringLiteral(" sekondes. Voltooi al drie fases om die vlak se Revez te verdien.")),
        14, QFont::Normal, content, QStringLiteral("memory-intro-stars")));
    column->addWidget(mgsLabel(
        c->tr(QStringLiteral("The reward clock keeps running when you leave the app. Stay connected to verify your time. An unfinished saved attempt keeps its original clock."),
              QStringLiteral("Die beloningstydhouer hou aan loop wanneer jy die app verlaat. Bly verbind om jou tyd te bevestig. ’n Onvoltooide gestoorde poging behou sy oorspronklike tydhouer.")),
        13, QFont::Normal, content, QStringLiteral("memory-intro-clock")));
    // A saved attempt to resume changes just the wording; both cases call beginTimed().
    const bool resumed = c->resume().has_value();
    auto *start = new MemoryPlayButton(resumed ? c->tr(QStringLiteral("Resume timed challenge"), QStringLiteral("Hervat tyduitdaging"))
                                               : c->tr(QStringLiteral("Start timed challenge"), QStringLiteral("Begin tyduitdaging")),
                                       [c] { ErrorZone::launch(c->beginTimed(), c); }, content);
    start->setObjectName(QStringLiteral("memory-intro-start"));
    column->addWidget(start);
    auto *panel = new MemoryPanel(content, 24);
    panel->setMaximumWidth(560);
    // Centred by stretches, not by alignment: an aligned panel would be given the height its
    // wrapped texts need at the page's full width, and cut them at its own narrower one.
    auto *centred = new QHBoxLayout;
    // The stretches share the row 1:6:1, so the panel gets about three quarters of it on a narrow
    // page. Once it reaches its 560 pixel maximum, the remaining width goes to the two sides.
    centred->addStretch(1);
    centred->addWidget(panel, 6);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch();
    m_intro = page;
    m_stack->addWidget(page);
}

void MemoryGameScreen::buildLoading()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(mgsLabel(QStringLiteral("Memory Match"), 22, QFont::Bold, page, QStringLiteral("memory-loading-title")));
    column->addStretch();
    m_spinner = mgsSpinner(page);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    // Created empty and filled by refresh(), which shows it together with the retry button when a
    // start has failed.
    m_error = mgsLabel(QString(), 16, QFont::DemiBold, page, QStringLiteral("memory-start-error"));
    column->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("Retry"), page);
    m_retry->setObjectName(QStringLiteral("memory-start-retry"));
    MemoryGameScreenController *c = m_controller;
    connect(m_retry, &QPushButton::clicked, this, [this, c] {
        // Hidden at once, so a second press cannot ask for a second board.
        m_retry->hide();
        ErrorZone::launch(c->startGame(), c);
    });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
    m_loading = page;
    m_stack->addWidget(page);
}

// Builds the page with the head-up display, status line, save banner and board. refresh() calls it
// once, when the controller first reports ready, and m_readyPage then keeps it from being built
// again. The display receives values such as level and practice as they are at this moment, so a
// later change to them does not reach it from here.
void MemoryGameScreen::buildReady()
{
    MemoryGameScreenController *c = m_controller;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // The game is optional here: without one the display gets a null state and the card mode comes
    // from the arguments. With one, the game's own card mode wins, as it may differ from the one
    // asked for.
    m_hud = new MemoryHudOverlay(c->game() ? c->game()->hud() : nullptr, [c] { ErrorZone::launch(c->exit(), c); },
                                 c->hudLevel(), c->arguments().audio.data(),
                                 c->game() ? c->game()->cardMode() : c->arguments().cardMode, c->rewardAtFinish(),
                                 c->practice(), c->compact(), page);
    column->addWidget(m_hud);
    m_status = mgsLabel(QString(), 14, QFont::DemiBold, page, QStringLiteral("memory-timed-status"));
    // The label exists in untimed games too, but stays hidden and refreshStatus() leaves it empty.
    m_status->setVisible(c->timed());
    column->addWidget(m_status);
    m_banner = new QWidget(page);
    m_banner->setObjectName(QStringLiteral("memory-save-banner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    auto *bannerText = mgsLabel(MemoryGameScreenController::kSaveBanner, 14, QFont::DemiBold, m_banner);
    bannerText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bannerRow->addWidget(bannerText, 1);
    auto *retrySave = new QPushButton(QStringLiteral("Retry save"), m_banner);
    connect(retrySave, &QPushButton::clicked, c, &MemoryGameScreenController::retrySave);
    bannerRow->addWidget(retrySave);
    m_banner->setStyleSheet(lookSheet(
        QStringLiteral("QWidget#memory-save-banner { background: %memory.saveBanner%; border-radius: 12px; }")));
    column->addWidget(m_banner);
    // Adding the surface to the layout moves it from the screen to this page. The earlier hide()
    // was explicit, so Qt would not show it along with its new parent; show() is needed.
    if (m_surface) {
        column->addWidget(m_surface, 1);
        m_surface->show();
    }
    m_readyPage = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // The back move reaches the page the navigator holds, which may wrap this one.
    QPointer<MemoryGameScreenController> guarded = c;
    Navigator::setBackHandler(hostPage() ? hostPage() : this, [guarded] {
        if (guarded)
            ErrorZone::launch(guarded->exit(), guarded);
    });
}

// Brings the widgets in line with the controller's present state. It may run at any time and
// repeatedly, so pages and the results panel are created once and then kept, while the saving
// layer's contents are rebuilt on each run.
void MemoryGameScreen::refresh()
{
    MemoryGameScreenController *c = m_controller;
    // The cases are tested in order: a timed game not yet begun stays on its intro, then loading
    // shows until the controller is ready, then the ready page is built. buildReady() makes that
    // page current itself, so later runs have nothing to switch.
    if (c->timed() && !c->timedBegun()) {
        if (m_intro)
            m_stack->setCurrentWidget(m_intro);
    } else if (!c->ready()) {
        m_stack->setCurrentWidget(m_loading);
        // During a retry the old error may still be set, so starting() overrides it: the spinner
        // shows and the error and button stay hidden until that attempt ends.
        m_spinner->setVisible(!c->startError() || c->starting());
        const bool failed = c->startError() && !c->starting();
        m_error->setText(failed ? *c->startError() : QString());
        m_error->setVisible(failed);
        m_retry->setVisible(failed);
    } else if (!m_readyPage) {
        buildReady();
    }
    if (m_banner)
        m_banner->setVisible(c->saveFailed());
    refreshStatus();

    // The layer covers the screen while a save runs and stays after a failed one, until the result
    // is stored. complete() clears the failed result and sets saving before it emits changed, so a
    // retry turns the same layer back to its spinner.
    const bool savingLayer = c->saving() || (c->failedResult() && !c->result());
    if (savingLayer && !m_savingLayer) {
        m_savingLayer = new QWidget(this);
        m_savingLayer->setObjectName(QStringLiteral("memory-saving-layer"));
        m_savingLayer->setAutoFillBackground(true);
        QPalette palette = m_savingLayer->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(MemoryColour::savingVeil));
        m_savingLayer->setPalette(palette);
        m_savingLayer->show();
    }
    if (m_savingLayer) {
        // A widget can hold one layout at a time, and a new QVBoxLayout would not be installed
        // while the old one is there. Deleting a layout does not delete the widgets it arranged,
        // so the children are removed separately.
        delete m_savingLayer->layout();
        for (QWidget *child : m_savingLayer->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        if (!savingLayer) {
            m_savingLayer->deleteLater();
            m_savingLayer = nullptr;
        } else {
            auto *column = new QVBoxLayout(m_savingLayer);
            column->addStretch();
            if (c->saving())
                column->addWidget(mgsSpinner(m_savingLayer), 0, Qt::AlignHCenter);
            column->addWidget(mgsLabel(c->saving() ? QStringLiteral("Well done! Saving your game…")
                                                   : QStringLiteral("Your result needs saving. Connect and retry."),
                                       18, QFont::Bold, m_savingLayer, QStringLiteral("memory-saving-text")));
            if (c->saving() && c->rewardSession())
                column->addWidget(mgsLabel(QStringLiteral("Confirming XP and Revez…"), 14, QFont::Normal, m_savingLayer));
            if (!c->saving()) {
                auto *retry = new QPushButton(QStringLiteral("Retry saving"), m_savingLayer);
                // The failed result is checked again on the press, because the snack bar offers
                // the same retry and whichever runs first clears it.
                connect(retry, &QPushButton::clicked, c, [c] {
                    if (c->failedResult())
                        ErrorZone::launch(c->complete(*c->failedResult()), c);
                });
                column->addWidget(retry, 0, Qt::AlignHCenter);
            }
            auto *back = new QPushButton(QStringLiteral("Back to levels"), m_savingLayer);
            // exit() refuses to run while a save is under way, so this button takes effect after a
            // failed save and does nothing beside the spinner.
            connect(back, &QPushButton::clicked, c, [c] { ErrorZone::launch(c->exit(), c); });
            column->addWidget(back, 0, Qt::AlignHCenter);
            column->addStretch();
            m_savingLayer->raise();
        }
    }

    // Both values are needed because the panel dereferences them, and complete() sets them
    // together before its changed signal. The m_results test keeps later refreshes from stacking a
    // second panel.
    if (c->result() && c->update() && !m_results) {
        m_results = new MemoryResultsOverlay(
            c->summary(), *c->result(), c->rewardLine(), c->note(), *c->update(), c->canPlayNext(),
            [c] { c->goBackToLevels(); }, [c] { c->playNextLevel(); }, this);
        m_results->show();
        m_results->raise();
    }
    // The overlays are in no layout, so a newly made one has to be given the screen's size here
    // instead of waiting for the next resize.
    placeOverlays();
}

void MemoryGameScreen::refreshStatus()
{
    // A tick can come before the ready page exists, when there is no label to fill.
    if (m_status && m_controller->timed())
        m_status->setText(m_controller->timedStatusLine());
}

void MemoryGameScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Stretches the overlays over the whole screen. As direct children outside the layout they would
// otherwise keep their old size when the window changes.
void MemoryGameScreen::placeOverlays()
{
    if (m_savingLayer)
        m_savingLayer->setGeometry(rect());
    if (m_results)
        m_results->setGeometry(rect());
}

void MemoryGameScreen::showCompletionFailure(const QString &text)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The snack bar belongs to the navigator and may outlast this screen, so its action holds a
    // guarded pointer and does nothing once the controller is gone.
    QPointer<MemoryGameScreenController> c = m_controller;
    // Stays until dismissed.
    navigator->showSnackBar(text, std::chrono::hours(24), QStringLiteral("Retry"), [c] {
        if (c && c->failedResult())
            ErrorZone::launch(c->complete(*c->failedResult()), c);
    });
}

// Removes the hosting page on a later turn of the event loop, since the request can come from a
// button inside the page that is about to go. Conditions are checked again at that point, because
// the screen may have been destroyed or taken off the navigator in between.
void MemoryGameScreen::popLater(const QVariant &result)
{
    QPointer<MemoryGameScreen> self = this;
    // After the current frame.
    QTimer::singleShot(0, this, [self, result] {
        if (!self || !Navigator::isMounted(self))
            return;
        Navigator *navigator = Navigator::of(self);
        if (!navigator)
            return;
        QWidget *host = self->hostPage();
        if (!host)
            return;
        Navigator::setBackHandler(host, {});
        // pop() takes the top page. If another page has been opened over this one, popping would
        // remove that page and hand it this screen's result, so nothing is popped.
        if (navigator->topPage() == host)
            navigator->pop(result);
    });
}
