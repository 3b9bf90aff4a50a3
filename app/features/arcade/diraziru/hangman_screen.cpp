/*
 * Runs one sitting of a hidden-word game as a routed page. The constructor builds the fixed frame;
 * the first show reads the route's arguments, creates the controller and starts loading. From then
 * on the controller's changed signal drives everything: a finished result goes to the opener, and
 * a queued rebuild replaces the body with the view that fits the controller's state. Typed letters
 * go to the controller as guesses. Leaving is a coroutine that saves, waits for reports under way,
 * closes the audio and then pops the route. Each coroutine that touches the page after a wait
 * checks first that it still exists.
 */
#include "features/arcade/diraziru/hangman_screen.h"

#include "core/error_zone.h"
#include "features/arcade/diraziru/diraziru_board.h"
#include "features/arcade/diraziru/diraziru_controller.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/arcade/diraziru/word_mystery_backdrop.h"
#include "features/arcade/diraziru/word_mystery_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/common/game_route_arguments.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/shared/word_mystery/word_mystery_colours.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/warm_up.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

// Both fields have defaults, but only wordList can keep its own: without a usable "hangmanPath" it
// stays kDefaultList, while studentKey is always replaced by what learnerKey returns.
HangmanScreen::Launch HangmanScreen::Launch::read(const QVariant &arguments)
{
    Launch launch;
    launch.studentKey = game_route::learnerKey(arguments);
    if (const auto path = game_route::firstUsableText({game_route::argumentMap(arguments).value(QStringLiteral("hangmanPath"))}))
        launch.wordList = *path;
    return launch;
}

// m_game stays null until the first show, so whatever can run before then, such as refreshHeader,
// rebuild, exit and the key handler, has to test it.
HangmanScreen::HangmanScreen(HangmanScreenInputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("HangmanScreen"));
    // The page itself takes the keyboard, because letters are handled in keyPressEvent and not by
    // a text field.
    setFocusPolicy(Qt::StrongFocus);
    m_audio = new GameAudioController(
        QStringLiteral("diraziru.audio"), [] { return ArcadeAudioService::instance().playDirAziruWordsMusic(); },
        [] { return ArcadeAudioService::instance().stopMusic(); },
        [](const QString &cue) { ErrorZone::launch(ArcadeAudioService::instance().playDiraziruCue(cue)); }, true, m_inputs.preferences, this);
    // Closing waits for the save: the back move runs the exit instead.
    Navigator::setBackHandler(this, [this] { launchTask(exit()); });
    buildFrame();
}

// Signals are cut before the last save starts, so neither the application nor the controller can
// call into a page that is half destroyed.
HangmanScreen::~HangmanScreen()
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        disconnect(gui, nullptr, this, nullptr);
    if (m_game) {
        disconnect(m_game, nullptr, this, nullptr);
        // Launched without this page as its context, unlike launchTask, since the page is going
        // away while the save is started.
        ErrorZone::launch(m_game->retrySave());
        m_game->dispose();
    }
    m_audio->dispose();
}

void HangmanScreen::launchTask(QCoro::Task<> task)
{
    // Passing the page as context ties the task's error handling to it; page code starts its
    // coroutines here and doesn't await them.
    ErrorZone::launch(std::move(task), this);
}

void HangmanScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set-up happens on the first show only. Hiding and showing the page again keeps the running
    // game.
    if (!m_read) {
        setUp();
        // The result card's pictures, fonts and styles load while the first word is played.
        QTimer::singleShot(400, this, [] {
            warmUpOnce("word-mystery-result",
                       [] {
                           WordMysteryResultCardInputs inputs;
                           inputs.result.won = true;
                           inputs.result.extra = {{QStringLiteral("word"), QStringLiteral("comet")}};
                           inputs.animate = false;
                           return new WordMysteryResultCard(inputs);
                       },
                       QSize(520, 800));
        });
    }
}

void HangmanScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The board is built for a given viewport width, so a new size needs a new body and not just a
    // new layout pass.
    scheduleRebuild();
}

void HangmanScreen::setUp()
{
    // Set before anything else, so that another show event can't create a second controller.
    m_read = true;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &HangmanScreen::lifecycle);
    // Runs alongside the rest of the set-up; the game doesn't wait for the music.
    launchTask(startAudio());

    // Without a navigator the arguments are an empty QVariant, and the launch is read from that.
    const Navigator *navigator = Navigator::of(this);
    const QVariant arguments = navigator ? navigator->settingsOf(this).arguments : QVariant();
    const QVariantMap raw = game_route::argumentMap(arguments);
    m_hangmanPath = raw.value(QStringLiteral("hangmanPath")).toString();
    m_student = raw.value(QStringLiteral("student"));
    m_level = raw.value(QStringLiteral("level"));
    m_launch = Launch::read(arguments);

    // A store handed in by the opener wins; otherwise one is made for the learner key just read,
    // which is why m_launch must be filled first.
    std::shared_ptr<DiraziruProgressStore> store = m_inputs.store;
    if (!store)
        store = std::make_shared<DiraziruProgressStore>(m_launch.studentKey);
    std::optional<WordRewardCoordinator> rewards;
    // No selection: rewards are on. A selection with rewardsEnabled false: the optional stays
    // empty and the controller gets no coordinator. A selection with rewardsEnabled true: on
    // again.
    if (!m_inputs.selection || m_inputs.rewardsEnabled) {
        WordRewardCoordinator::Options options;
        options.onRewardSessionIssued = m_inputs.onRewardSessionIssued;
        options.arcadeStage = m_inputs.arcadeStage;
        options.nativeContent = m_inputs.nativeContent;
        rewards.emplace(m_launch.studentKey, std::move(options));
    }
    // The cue callback is kept by the controller, so it holds a guarded pointer and falls silent
    // once the audio controller is gone.
    QPointer<GameAudioController> audio = m_audio;
    m_game = new DiraziruController(
        m_inputs.selection, m_inputs.nativeWords,
        [audio](const QString &cue) {
            if (audio)
                audio->cue(cue);
        },
        std::move(rewards), m_inputs.arcadeStage.has_value(), std::move(store), m_launch.wordList, m_inputs.stopwatch.value_or(Stopwatch()),
        m_inputs.seed ? QRandomGenerator(*m_inputs.seed) : QRandomGenerator::securelySeeded(), this);
    m_started = true;
    // Connected before load() starts, so that no change made while loading is missed.
    connect(m_game, &DiraziruController::changed, this, &HangmanScreen::changed);
    launchTask(m_game->load());
    // Letters can be typed at once.
    QMetaObject::invokeMethod(this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    scheduleRebuild();
}

// Stops the music already playing before loading this page's own. A failed stop is ignored, as it
// shouldn't keep the game silent.
QCoro::Task<> HangmanScreen::startAudio()
{
    QPointer<HangmanScreen> self(this);
    try {
        co_await ArcadeAudioService::instance().stopMusic();
    } catch (...) {
    }
    // The child may have left during the wait; loading now would start audio work for a page
    // nobody sees.
    if (!self || !isVisible())
        co_return;
    co_await m_audio->load();
}

// Anything but the active state counts as away: audio and game are told to pause, and a save is
// tried at once, because the system may end an app in the background without further notice.
void HangmanScreen::lifecycle(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    launchTask(m_audio->setActive(active));
    if (!m_game)
        return;
    m_game->setActive(active);
    if (!active)
        launchTask(m_game->retrySave());
}

// Reached from the back button, the navigator's back move and the result card. It either ends in a
// queued pop or, on failure, puts the page back into play.
QCoro::Task<> HangmanScreen::exit()
{
    // A second press while leaving does nothing, nor does a press while the controller is
    // finishing a round.
    if (m_leaving || (m_game && m_game->finishing()))
        co_return;
    // Set before the first co_await; a later value would let a quick second press start another
    // save and another pop.
    m_leaving = true;
    // The game is paused while it is saved, and set active again below if the save fails.
    if (m_game)
        m_game->setActive(false);
    QPointer<HangmanScreen> self(this);
    bool failed = false;
    try {
        // The save comes first. If it throws, the reports aren't waited for, the audio isn't
        // closed and the page stays open.
        if (m_game)
            co_await m_game->saveCheckpoint();
        // A final result still being handed to the opener would be dropped by leaving now.
        while (self && !m_reporting.isEmpty())
            co_await qCoro(this, &HangmanScreen::reportEnded);
        if (!self)
            co_return;
        co_await m_audio->close();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Undoes the two steps taken at the start, so that the back button works again and the child
    // can retry.
    if (failed) {
        m_leaving = false;
        if (m_game)
            m_game->setActive(true);
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(wordMysteryLine(kSaveFailed, ArcadeCopy::of(this)), std::chrono::seconds(4));
        refreshHeader();
        co_return;
    }
    m_exitReady = true;
    // Queued, so the pop runs after this coroutine has returned and not from inside it. With the
    // page as context, the call is dropped if the page is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The screen may sit inside a page of its own (an arcade stage's frame): that page closes.
            Navigator *navigator = Navigator::of(this);
            // Something else may have come to the top in the meantime; popping then would close
            // the wrong page.
            if (!navigator || !navigator->topPageHolds(this))
                return;
            // The opener gets the last final result even if a new word was begun since; an empty
            // QVariant means there was none.
            const std::optional<ArcadeGameResult> last = m_game ? m_game->lastResult() : std::nullopt;
            navigator->pop(last ? QVariant::fromValue(*last) : QVariant());
        },
        Qt::QueuedConnection);
}

void HangmanScreen::changed()
{
    reportCompletion();
    scheduleRebuild();
}

// Safe to call on every change, since the checks below let a round through only when it is final,
// has an id and isn't reported or under way. In a stage, nothing is sent until the whole stage is
// complete; otherwise each word's result is sent.
void HangmanScreen::reportCompletion()
{
    if (!m_game)
        return;
    const bool stageWay = m_inputs.arcadeStage.has_value();
    if (stageWay && !m_game->stageComplete())
        return;
    const std::optional<ArcadeGameResult> &result = m_game->result();
    if (!result || !m_inputs.onComplete)
        return;
    const QString roundId = result->extra.value(QStringLiteral("sessionId")).toString();
    // A result without a session id can't be told apart from others and is not reported.
    // m_reportError holds back further tries until the child presses retry, which clears it.
    if (roundId.isEmpty() || m_reported.contains(roundId) || m_reportError || m_reporting.contains(roundId))
        return;
    // Marked before the task starts, because changed may fire again while the opener is still busy
    // with this round.
    m_reporting.insert(roundId);
    launchTask(report(roundId, *result, stageWay));
}

// The arguments are taken by value: the coroutine outlives its caller, and the controller may
// replace its result during the wait.
QCoro::Task<> HangmanScreen::report(QString roundId, ArcadeGameResult result, bool stageWay)
{
    QPointer<HangmanScreen> self(this);
    bool failed = false;
    try {
        // A local copy keeps the callback alive in the coroutine's frame even if the page and its
        // inputs are destroyed during the wait.
        const auto onComplete = m_inputs.onComplete;
        co_await onComplete(result);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Only a stage shows the failure and waits for the retry button. Elsewhere the round is merely
    // left out of m_reported, so the next changed signal tries it again.
    if (!failed)
        m_reported.insert(roundId);
    else if (stageWay)
        m_reportError = kReportFailed;
    // Must come before reportEnded: exit() wakes on that signal and looks at m_reporting to decide
    // whether to go on waiting.
    m_reporting.remove(roundId);
    scheduleRebuild();
    Q_EMIT reportEnded();
}

void HangmanScreen::keyPressEvent(QKeyEvent *event)
{
    // Shift isn't blocked, so capitals count as guesses, while Ctrl+A and the like go on to the
    // default handler. A held key guesses once, as its repeats are skipped.
    const Qt::KeyboardModifiers blocked = Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier;
    if (!event->isAutoRepeat() && m_game && m_game->canGuess() && !(event->modifiers() & blocked)
        && DiraziruController::isLetter(event->text())) {
        launchTask(m_game->guess(event->text()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- the frame and the body ----------------------------------------------------------------------------

void HangmanScreen::buildFrame()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("hangman-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    m_back = new WordMysteryIconButton(QStringLiteral("←"), ArcadeCopy::of(this).text(QStringLiteral("mystery.back")),
                               [this] { launchTask(exit()); }, false, content);
    m_back->setObjectName(QStringLiteral("hangman-back"));
    header->addWidget(m_back);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(0);
    QLabel *title = plainLabel(QStringLiteral("DOD-UDUVO REDAV"), content, QStringLiteral("hangman-title"));
    title->setFont(wordMysteryFont(22, true, content));
    title->setStyleSheet(lookSheet(QStringLiteral("color: %wordMystery.ink%;")));
    QLabel *subtitle = plainLabel(QString(), content, QStringLiteral("hangman-subtitle"));
    LanguageReread::text(subtitle, [subtitle] { return ArcadeCopy::of(subtitle).text(QStringLiteral("mystery.subtitle")); });
    subtitle->setFont(wordMysteryFont(13, false, content));
    subtitle->setStyleSheet(lookSheet(QStringLiteral("color: %wordMystery.darkGreen%;")));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_audioButtons = new WordMysteryAudioButtons(m_audio, content);
    header->addWidget(m_audioButtons);
    column->addLayout(header);

    m_stageBox = new QWidget(content);
    auto *stage = new QVBoxLayout(m_stageBox);
    stage->setContentsMargins(0, 0, 0, 0);
    m_stageLabel = plainLabel(QString(), m_stageBox, QStringLiteral("stage-progress"));
    m_stageLabel->setFont(wordMysteryFont(14, true, content));
    // The arcade's frame names white for its labels; the mystery's sky here is light.
    setTextColour(m_stageLabel, QColor::fromRgba(WordMysteryColour::darkGreen));
    m_stageBar = new QProgressBar(m_stageBox);
    m_stageBar->setObjectName(QStringLiteral("stage-bar"));
    m_stageBar->setRange(0, 10);
    m_stageBar->setTextVisible(false);
    m_stageBar->setFixedHeight(8);
    stage->addWidget(m_stageLabel);
    stage->addWidget(m_stageBar);
    m_stageBox->setVisible(m_inputs.arcadeStage.has_value());
    column->addWidget(m_stageBox);

    m_scroll = new QScrollArea(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must not take the focus, or typed letters would stop reaching the page.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *centre = new QWidget;
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(0, 8, 0, 24);
    m_column = new QWidget(centre);
    m_column->setMaximumWidth(1100);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    // The column takes the width up to its maximum of 1100; beyond that the stretches share the
    // rest and keep it centred. In a 1400 wide area, 300 is left over for the sides.
    centring->addWidget(m_column, 100);
    centring->addStretch();
    setSeeThroughPage(m_scroll, centre);
    column->addWidget(m_scroll, 1);

    // A hidden parking place for the reward summary, which has to survive the deletion of each
    // body.
    m_keep = new QWidget(this);
    m_keep->hide();
    m_backdrop = new WordMysteryBackdrop(content, this);
    root->addWidget(m_backdrop);
    refreshHeader();
    LanguageReread::watch(this, [this] {
        refreshHeader();
        scheduleRebuild();
    });
}

// Needs the header widgets to exist, so buildFrame calls it only at its end. An empty callback
// disables the back button while a round is finishing.
void HangmanScreen::refreshHeader()
{
    m_back->set(QStringLiteral("←"), ArcadeCopy::of(this).text(QStringLiteral("mystery.back")),
                m_game && m_game->finishing() ? std::function<void()>() : std::function<void()>([this] { launchTask(exit()); }), false);
    if (m_game && m_inputs.arcadeStage) {
        const bool afrikaans = m_inputs.selection && m_inputs.selection->language() == QLatin1String("af");
        // The index counts from zero. For index 3 the label reads "Word 4 / 10" and the bar stands
        // at 3, then at 4 once that word has its result. Index 9 with a result fills it to 10.
        const int index = m_game->stage() ? m_game->stage()->index : 0;
        m_stageLabel->setText(QStringLiteral("%1 %2 / 10").arg(afrikaans ? QStringLiteral("Woord") : QStringLiteral("Word")).arg(index + 1));
        m_stageBar->setValue(std::min(10, index + (m_game->result() ? 1 : 0)));
    }
}

// Joins several requests into one rebuild on the next turn of the event loop. The delay also
// matters for safety of the controls: a button of the body can ask for a rebuild without being
// deleted inside its own click handler.
void HangmanScreen::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &HangmanScreen::rebuild, Qt::QueuedConnection);
}

void HangmanScreen::rebuild()
{
    // Cleared first, so that a change arriving during the build queues another one and isn't lost.
    m_rebuildPending = false;
    // Deleting the body deletes its children, so the summary is moved out beforehand.
    if (m_rewardSummary)
        m_rewardSummary->setParent(m_keep);
    // A control of the old view gives its focus back to the page, which takes the typed letters.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    // The focus was noted above because deleting the focused control would lose that information.
    // Deleting also takes the old body out of the column's layout.
    delete m_body;
    m_body = new QWidget(m_column);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The order of the cases matters: loading hides any older result, a result hides the board,
    // and retry is what remains when there is neither a result nor a word.
    DiraziruController *game = m_game;
    if (!game) {
        m_viewName = QStringLiteral("starting");
    } else if (game->loading()) {
        m_viewName = QStringLiteral("loading");
        auto *spinner = new QProgressBar(m_body);
        spinner->setObjectName(QStringLiteral("hangman-spinner"));
        // An equal minimum and maximum of zero makes the bar show a busy animation, as the length
        // of the load isn't known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(160, 6);
        layout->addStretch();
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch();
    } else if (const std::optional<ArcadeGameResult> &result = game->result()) {
        m_viewName = QStringLiteral("result");
        // Names one result, for example "s1:comet:4" for session s1, word comet, stage word 4. A
        // resize or language change rebuilds the card with the same name, and the entrance isn't
        // animated again.
        const QString identity = result->extra.value(QStringLiteral("sessionId")).toString() + QLatin1Char(':')
                                 + result->extra.value(QStringLiteral("word")).toString() + QLatin1Char(':')
                                 + result->extra.value(QStringLiteral("stageWordNumber")).toString();
        WordMysteryResultCardInputs inputs;
        inputs.result = *result;
        inputs.xp = game->xp();
        // A failed report takes precedence over the controller's own error, since the retry button
        // belongs to it.
        inputs.message = m_reportError ? m_reportError : game->error();
        inputs.resultPanelBuilder = m_inputs.resultPanelBuilder;
        inputs.animate = m_shownResult != identity;
        m_shownResult = identity;
        QPointer<DiraziruController> guard = game;
        // After the last word of a stage there is no next round, so the main button leaves the
        // page.
        if (game->stageComplete())
            inputs.onNext = [this] { launchTask(exit()); };
        else
            inputs.onNext = [this, guard] {
                if (guard)
                    launchTask(guard->newRound());
            };
        inputs.onFinish = [this] { launchTask(exit()); };
        if (m_reportError)
            inputs.onRetryReport = [this] {
                m_reportError.reset();
                reportCompletion();
                scheduleRebuild();
            };
        // The first call creates the summary, later ones only give it new arguments, so its state
        // carries over from card to card. It is shown explicitly because a change of parent hides
        // a widget.
        inputs.rewardSummary = [this](const ArcadeRewardSummaryController::Arguments &arguments) {
            if (!m_rewardSummary)
                m_rewardSummary = new ArcadeRewardSummary(arguments, m_keep);
            else
                m_rewardSummary->setArguments(arguments);
            m_rewardSummary->show();
            return m_rewardSummary.data();
        };
        layout->addWidget(new WordMysteryResultCard(std::move(inputs), m_body), 0, Qt::AlignHCenter);
        layout->addStretch();
    } else if (!game->engine().word().isEmpty()) {
        m_viewName = QStringLiteral("board");
        // Forgetting the last result here lets the next card play its entrance.
        m_shownResult.reset();
        layout->addWidget(new DiraziruGameContent(*game, m_scroll->viewport()->width(), m_body));
        layout->addStretch();
    } else {
        m_viewName = QStringLiteral("retry");
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        const ArcadeCopy copy = ArcadeCopy::of(this);
        // Without an error from the controller a neutral line stands in, so the panel is never
        // blank.
        QLabel *text = plainLabel(wordMysteryLine(game->error().value_or(kFindingWord), copy), box, QStringLiteral("hangman-load-error"));
        text->setFont(wordMysteryFont(16, true, box));
        text->setStyleSheet(lookSheet(QStringLiteral("color: %wordMystery.ink%;")));
        boxLayout->addWidget(text);
        QPointer<DiraziruController> guard = game;
        boxLayout->addWidget(new WordMysteryPlayButton(copy.text(QStringLiteral("mystery.tryAgain")), [this, guard] {
            if (guard)
                launchTask(guard->load());
        }, box));
        auto *panel = new WordMysteryPanel(box, 24, m_body);
        panel->setMaximumWidth(470);
        layout->addWidget(panel, 0, Qt::AlignHCenter);
        layout->addStretch();
    }
    m_columnLayout->addWidget(m_body);
    // Only takes back a focus the page or its controls had before; focus held elsewhere is left
    // alone.
    if (hadFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    refreshHeader();
}

#include "moc_hangman_screen.cpp"
