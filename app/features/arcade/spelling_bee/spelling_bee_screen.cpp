/*
 * Shows the spelling game inside a fixed frame and drives one BeeController through it. The
 * constructor builds the frame, and the first show reads the route's arguments, creates the
 * controller and loads the game. After that the controller's change signal leads to changed(),
 * which queues a rebuild of the view, reports a finished round and keeps the answer field in step
 * with the round's draft. The views act back through callbacks that start coroutines on the page.
 * Those coroutines hold a QPointer wherever they touch the page after an await, since it may be
 * gone by then.
 */
#include "features/arcade/spelling_bee/spelling_bee_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_store.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/arcade/spelling_bee/bee_controller.h"
#include "features/arcade/spelling_bee/bee_decorations.h"
#include "features/arcade/spelling_bee/bee_progress_store.h"
#include "features/arcade/spelling_bee/bee_views.h"
#include "features/arcade/spelling_bee/bee_word_repository.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/common/game_route_arguments.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <limits>

namespace bc = bee_colours;

namespace {
// Names the progress row when the arguments bring no progressKey of their own.
const QString kBeeProgressKey = QStringLiteral("spelling_bee");

// Draws the glyph in white on a transparent square; `crossed` lays a diagonal stroke over it,
// which the sound button uses for "effects off".
QIcon sbsGlyphIcon(const QString &glyph, bool crossed = false)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    if (crossed) {
        painter.setPen(QPen(Qt::white, 3));
        painter.drawLine(QPointF(12, 12), QPointF(36, 36));
    }
    // Painting ends before the icon takes the pixmap, so no painter is still active on it when it
    // is shared.
    painter.end();
    return QIcon(pixmap);
}

// Awaits the task and swallows whatever it throws. The destructor uses it for the last save, when
// no page is left to show a failure.
QCoro::Task<> sbsDropFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The dark diagonal veil between the backdrop and the page's content.
class BeeVeil : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The gradient is laid corner to corner over the current rect, so it has to be made anew at
    // each paint to follow a resize.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, roleAt(ArcadeColour::beeShade, 200));
        gradient.setColorAt(1, roleAt(ArcadeColour::beeShade, 90));
        painter.fillRect(rect(), gradient);
    }
};
} // namespace

// --- the launch --------------------------------------------------------------------------------------

bool BeeLaunch::afrikaans() const
{
    // Lower-casing first lets "Afrikaans", "AF-ZA" and "Vlak 2" all match, while "English" does
    // not.
    const QString language = languageText.toLower();
    return language.startsWith(QLatin1String("af")) || language.startsWith(QLatin1String("vlak"));
}

// Only the first run of ASCII digits counts: "Level 12b" gives 12, "1.5" gives 1, and "-3" gives 3
// because the sign is not part of the match.
int BeeLaunch::level() const
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = digits.match(levelText);
    if (!match.hasMatch())
        return 1;
    bool ok = false;
    const qlonglong value = match.captured().toLongLong(&ok);
    // A number too large for int is capped instead of wrapping: 3000000000 fits a qlonglong and
    // becomes 2147483647, and a run of digits too long even for a qlonglong ends at the same cap.
    return ok ? int(std::min<qlonglong>(value, std::numeric_limits<int>::max())) : std::numeric_limits<int>::max();
}

// Fields for which no usable text turns up keep the defaults of BeeLaunch, so a launch without
// arguments still gives a playable guest.
BeeLaunch BeeLaunch::read(const QVariant &arguments)
{
    const QVariantMap args = game_route::argumentMap(arguments);
    const QVariantMap learner = game_route::learnerRecord(args);
    const auto of = [&learner](const char *key) { return learner.value(QLatin1String(key)); };
    BeeLaunch launch;
    launch.playerKey = game_route::learnerKey(arguments);
    if (const auto name = game_route::firstUsableText({of("name"), of("screen_name")}))
        launch.playerName = *name;
    launch.avatar = game_route::firstUsableText({of("avatar")});
    // The route's own "language" is listed ahead of the learner's record, and the learning
    // language ahead of the general one; the level below follows the same order.
    if (const auto language = game_route::firstUsableText({args.value(QStringLiteral("language")), of("learning_language"), of("language")}))
        launch.languageText = *language;
    if (const auto level = game_route::firstUsableText({args.value(QStringLiteral("level")), of("online_level")}))
        launch.levelText = *level;
    return launch;
}

// --- the page -----------------------------------------------------------------------------------------

SpellingBeeScreen::SpellingBeeScreen(SpellingBeeArguments arguments, QWidget *parent) : QWidget(parent), m_args(std::move(arguments))
{
    setObjectName(QStringLiteral("SpellingBeeScreen"));
    // The cast gives null when the application object is not a GUI one; the page then gets no
    // notice of application state changes.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &SpellingBeeScreen::lifecycle);

    // The bee has no music: the header's switch is the sound effects'.
    const auto noMusic = []() -> QCoro::Task<> { co_return; };
    m_audio = new GameAudioController(QStringLiteral("spelling_bee.audio"), noMusic, noMusic,
                                      [](const QString &cue) { ErrorZone::launch(ArcadeAudioService::instance().playMemoryCue(cue)); },
                                      true, nullptr, this);
    connect(m_audio, &GameAudioController::changed, this, &SpellingBeeScreen::refreshHeader);
    launchTask(m_audio->load());
    launchTask(ArcadeAudioService::instance().stopMusic());

    // The back move saves first; the page closes itself once the save went through.
    Navigator::setBackHandler(this, [this] { launchTask(exit()); });

    // A hidden parent for the widgets that must outlive a view. rebuild() deletes the whole view,
    // so the answer field, trail, mascots and reward summary are moved here first.
    m_keep = new QWidget(this);
    m_keep->hide();
    m_answer = new QLineEdit(m_keep);
    m_answer->setObjectName(QStringLiteral("bee-answer"));
    m_answer->setMaxLength(80);
    // Asks the on-screen keyboard for no word suggestions, which would give the spelling away, and
    // for no automatic capitals.
    m_answer->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    QFont big = m_answer->font();
    big.setPixelSize(26);
    big.setBold(true);
    m_answer->setFont(big);
    m_answer->setStyleSheet(
        lookSheet(QStringLiteral("QLineEdit { background: %arcade.field%; color: white; border: 1px solid "
                                 "%arcade.panelBorder%; border-radius: 14px; padding: 10px 14px; }")));
    // textEdited fires for the player's typing but not for setText, so changed() can write a draft
    // back into the field without starting a loop.
    connect(m_answer, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_game)
            m_game->draft(text);
    });
    connect(m_answer, &QLineEdit::returnPressed, this, [this] { launchTask(submit()); });
    m_trail = new BeeFlightTrail(m_keep);
    // m_audio has to exist by now, because buildFrame() ends in refreshHeader(), which asks it
    // whether it is loaded.
    buildFrame();
    scheduleRebuild();
}

SpellingBeeScreen::~SpellingBeeScreen()
{
    if (m_game) {
        // Signals are cut first, so that nothing the save or the disposal emits reaches a page
        // that is being destroyed.
        disconnect(m_game, nullptr, this, nullptr);
        // QCoro tasks start running at once, so the save has begun before dispose() is called. It
        // is launched without the page as context, as the page is on its way out.
        ErrorZone::launch(sbsDropFailure(m_game->saveProgress()));
        m_game->dispose();
    }
    m_audio->dispose();
}

// Passes the page along as the context of the task; the sound cues and the destructor's save go to
// ErrorZone::launch without one.
void SpellingBeeScreen::launchTask(QCoro::Task<> task)
{
    ErrorZone::launch(std::move(task), this);
}

void SpellingBeeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set-up waits for the first show because it looks for the Navigator around the page, which
    // the constructor cannot count on. Later shows skip it.
    if (!m_setUp)
        setUp();
}

void SpellingBeeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The views are handed the viewport's width when they are built, so a new size needs a new
    // view. A burst of resize events still ends in one rebuild.
    scheduleRebuild();
}

// Turns the launch into a running game: words, voice, progress store and rewards are gathered
// first, then moved into the controller, and only then does loading start.
void SpellingBeeScreen::setUp()
{
    m_setUp = true;
    const Navigator *navigator = Navigator::of(this);
    // Without a Navigator an invalid QVariant is read, which leaves the defaults of BeeLaunch in
    // place.
    m_launch = BeeLaunch::read(navigator ? navigator->settingsOf(this).arguments : QVariant());
    const bool afrikaans = m_launch.afrikaans();
    const int level = m_launch.level();
    const QString language = afrikaans ? QStringLiteral("af-ZA") : QStringLiteral("en-ZA");

    // Stays empty unless the arguments bring words. A list that is present but holds no playable
    // word still gives a repository, one without words.
    std::optional<BeeWordRepository> repository;
    if (m_args.contentWords) {
        QList<BeeWord> words;
        for (const QVariant &word : std::as_const(*m_args.contentWords)) {
            try {
                // The try sits inside the loop, so a word that throws is skipped and the ones
                // after it are still taken.
                words.append(BeeWord::fromJson(QJsonValue::fromVariant(word)));
            } catch (...) {
                // A handed-in word without a text cannot be played.
            }
        }
        BeeSelection content;
        content.language = language;
        content.level = level;
        repository.emplace(words, content);
    }
    auto voice = std::make_shared<BeeSpeechVoice>(m_args.voiceParts);
    BeeProgressStore store(m_launch.playerKey, m_args.progressKey.value_or(kBeeProgressKey), m_args.localPracticeOnly);
    std::optional<WordRewardCoordinator> rewards;
    // Local practice leaves the coordinator empty, and notifyCompletion() then finds no reward to
    // hand to onReward.
    if (!m_args.localPracticeOnly) {
        WordRewardCoordinator::Options options;
        options.arcadeStage = m_args.arcadeStage;
        options.nativeContent = m_args.nativeContent;
        rewards.emplace(m_launch.playerKey, std::move(options));
    }
    BeeSelection start;
    start.language = language;
    // Keeps the starting level within 0 to 13: a level text of "20" starts at 13, and "0" stays 0.
    start.level = std::clamp(level, 0, 13);
    // The cue callback is kept by the controller, so it holds a guarded pointer and falls silent
    // once the audio controller is gone.
    QPointer<GameAudioController> audio = m_audio;
    m_game = new BeeController(
        start,
        [audio](const QString &cue) {
            if (audio)
                audio->cue(cue);
        },
        std::move(repository), std::move(rewards), std::move(store), std::move(voice), m_args.timers, this);
    // Connected before loadGame() is launched, so the changes made while loading already reach the
    // page.
    connect(m_game, &BeeController::changed, this, &SpellingBeeScreen::changed);
    launchTask(loadGame());
    launchTask(refreshWallet());
    // The player's name and the game's language are known from here on, so the header built in
    // English by the constructor is filled in again.
    refreshHeader();
    scheduleRebuild();
}

// A free game stops after loading and waits in the lobby; a stage launch goes straight on into a
// flight.
QCoro::Task<> SpellingBeeScreen::loadGame()
{
    QPointer<SpellingBeeScreen> self(this);
    co_await m_game->load();
    // The page is tested first, since it may have been destroyed during the await and the other
    // two conditions read its members.
    if (!self || !m_game->error().isEmpty() || !m_args.arcadeStage)
        co_return;
    // A missing or finished round means a new flight; an unfinished one is picked up where it was
    // left.
    if (!m_game->round() || m_game->finished())
        co_await m_game->start();
    else
        co_await m_game->resume();
}

QCoro::Task<> SpellingBeeScreen::refreshWallet()
{
    if (m_args.localPracticeOnly)
        co_return;
    // Counted before the read is awaited, so failed reads count too, while local practice leaves
    // the number at zero.
    ++m_walletReads;
    QPointer<SpellingBeeScreen> self(this);
    const QString key = m_launch.playerKey;
    try {
        RevezWallet wallet;
        if (m_args.readWallet)
            wallet = co_await m_args.readWallet(key);
        else
            wallet = co_await RevezStore(key).read();
        if (!self)
            co_return;
        m_wallet = wallet;
        // The backdrop follows the worn theme.
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        SpaceBackdrop *old = m_backdrop;
        // Taken out of the old backdrop first, because deleting a Qt parent deletes its children
        // and the whole frame would go with it.
        m_content->setParent(nullptr);
        m_backdrop = new SpaceBackdrop(m_content, m_wallet, nullptr, this);
        // replaceWidget returns the layout item of the old widget, which the caller owns. Only
        // that item is freed here; the old backdrop itself is deleted below.
        delete layout->replaceWidget(old, m_backdrop);
        // Changing a widget's parent hides it, so the content has to be shown again.
        m_content->show();
        delete old;
    } catch (...) {
        // The shown wallet stays.
    }
}

// Runs on every change the controller signals, so each one-time action in it is guarded by a
// session id or a focus key.
void SpellingBeeScreen::changed()
{
    if (!m_game)
        return;
    scheduleRebuild();
    const std::optional<BeeRound> &round = m_game->round();
    // A round is reported once: not when already reported and not while a report is running. A
    // standing report error also blocks it, so a failed report waits for the player's retry
    // instead of being sent again at every change.
    if (round && m_game->finished() && m_args.onCompleted && !m_reported.contains(round->sessionId)
        && !m_inFlight.contains(round->sessionId) && m_reportError.isEmpty()) {
        try {
            launchTask(notifyCompletion(round->validatedCopy()));
        } catch (...) {
        }
    }
    // Joins session and word index, so the fourth word of session "s1" gives "s1:3". Focus is
    // requested once for each key, and a player who leaves the field is not pulled back by later
    // changes to the same word.
    const std::optional<QString> focusKey =
        round ? std::optional<QString>(round->sessionId + QLatin1Char(':') + QString::number(round->index)) : std::nullopt;
    if (m_args.arcadeStage && m_game->canAnswer() && focusKey != m_lastFocusKey) {
        m_lastFocusKey = focusKey;
        // Queued behind the rebuild requested above, so the field already sits in the new view
        // when it takes focus. canAnswer() is asked again because the state may have moved on
        // meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_game && m_game->canAnswer())
                    m_answer->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    const QString draft = round ? round->draft : QString();
    // Writing only a differing text leaves the cursor alone while the player types, since the
    // draft then already equals the field.
    if (m_answer->text() != draft) {
        m_answer->setText(draft);
        m_answer->setCursorPosition(int(draft.size()));
    }
    // A finished round can change the wallet, so it is read again, once for each session.
    if (round && m_game->finished() && m_lastWalletSession != round->sessionId) {
        m_lastWalletSession = round->sessionId;
        launchTask(refreshWallet());
    }
}

QCoro::Task<> SpellingBeeScreen::notifyCompletion(BeeRound round)
{
    const QString id = round.sessionId;
    // Repeats the guard of changed(), because the retry callback comes here directly.
    if (m_reported.contains(id) || m_inFlight.contains(id))
        co_return;
    // Marked before the first await, so a change signal that arrives while the report runs does
    // not start a second one.
    m_inFlight.insert(id);
    QPointer<SpellingBeeScreen> self(this);
    bool failed = false;
    try {
        m_reportError.clear();
        const std::optional<WordRewardCoordinator> &rewards = m_game->rewards();
        if (rewards && rewards->result() && m_args.onReward)
            m_args.onReward(rewards->result()->xp(), rewards->result()->revezUnits());
        if (m_args.onCompleted) {
            // Copied into the coroutine, so the callable stays alive if the page and its arguments
            // go away during the await.
            const auto report = m_args.onCompleted;
            co_await report(round);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // The id stays out of m_reported after a failure, which is what lets a retry through, and the
    // error text keeps changed() from sending the report by itself.
    if (failed)
        m_reportError = m_game->tr(QStringLiteral("Your round is saved, but stage progress needs another try."),
                                   QStringLiteral("Jou rondte is gestoor, maar probeer weer om jou fasevordering te stoor."));
    else
        m_reported.insert(id);
    m_inFlight.remove(id);
    scheduleRebuild();
}

// An unfinished round is replaced only after the player agrees; with no round, or a finished one,
// the new flight starts without asking.
QCoro::Task<> SpellingBeeScreen::startFlight()
{
    QPointer<SpellingBeeScreen> self(this);
    if (m_game->round() && !m_game->finished()) {
        QPointer<QDialog> dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("bee-fresh-flight"));
        dialog->setWindowTitle(m_game->tr(QStringLiteral("Start a fresh flight?"), QStringLiteral("Begin ’n nuwe vlug?")));
        auto *layout = new QVBoxLayout(dialog);
        QLabel *title = plainLabel(dialog->windowTitle(), dialog);
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(20);
        title->setFont(font);
        layout->addWidget(title);
        layout->addWidget(plainLabel(m_game->tr(QStringLiteral("This replaces your unfinished flight. Completed rewards and records stay saved."),
                                                QStringLiteral("Dit vervang jou onvoltooide vlug. Voltooide belonings en rekords bly gestoor.")),
                                     dialog));
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *keep = new QPushButton(m_game->tr(QStringLiteral("Keep flight"), QStringLiteral("Hou vlug")), dialog);
        auto *fresh = new QPushButton(m_game->tr(QStringLiteral("New flight"), QStringLiteral("Nuwe vlug")), dialog);
        fresh->setDefault(true);
        QFont emphasised = fresh->font();
        emphasised.setBold(true);
        fresh->setFont(emphasised);
        connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(fresh, &QPushButton::clicked, dialog, &QDialog::accept);
        row->addWidget(keep);
        row->addWidget(fresh);
        layout->addLayout(row);
        // open() returns at once, and the coroutine waits for finished, which accepting and
        // rejecting both emit. Closing the dialog by Escape counts as rejecting.
        dialog->open();
        const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();
        if (answer != QDialog::Accepted || !self)
            co_return;
    }
    co_await m_game->start();
}

QCoro::Task<> SpellingBeeScreen::lobby()
{
    m_answer->clearFocus();
    QPointer<SpellingBeeScreen> self(this);
    bool failed = false;
    try {
        co_await m_game->lobby();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is remembered and the
        // save is retried after the block.
        failed = true;
    }
    if (failed && self)
        co_await m_game->retrySave();
}

QCoro::Task<> SpellingBeeScreen::submit()
{
    if (!m_game)
        co_return;
    // The field gives up focus for the check; changed() hands it back when the next word's index
    // makes a new focus key.
    m_answer->clearFocus();
    co_await m_game->submit(false);
}

// Puts a character where the player is working. With "hello" and the cursor at 1, "ê" gives
// "hêello"; with "ell" selected it gives "hêo". Both leave the cursor at 2.
void SpellingBeeScreen::insert(const QString &character)
{
    if (!m_game || !m_game->canAnswer())
        return;
    QString text = m_answer->text();
    qsizetype start = text.size();
    qsizetype end = text.size();
    if (m_answer->hasSelectedText()) {
        start = m_answer->selectionStart();
        // selectionEnd() is the index just after the last selected character, so end - start is
        // the length to replace.
        end = m_answer->selectionEnd();
    } else if (m_answer->hasFocus()) {
        // The cursor counts only while the field has focus; otherwise the character goes to the
        // end of the text.
        start = end = m_answer->cursorPosition();
    }
    text.replace(start, end - start, character);
    m_answer->setText(text);
    m_answer->setCursorPosition(int(start + character.size()));
    // setText does not emit textEdited, so the controller has to be told of the new draft here.
    m_game->draft(text);
    m_answer->setFocus(Qt::OtherFocusReason);
}

// Saves, closes the audio and then pops the page. If a step throws, the page stays open and asks
// the player to try again.
QCoro::Task<> SpellingBeeScreen::exit()
{
    if (m_leaving || (m_game && m_game->busy()))
        co_return;
    // Stays set after a successful save, so a second back move cannot pop another page; only a
    // failure clears it.
    m_leaving = true;
    m_answer->clearFocus();
    QPointer<SpellingBeeScreen> self(this);
    bool failed = false;
    try {
        if (m_game) {
            m_game->voice().stop();
            co_await m_game->saveProgress();
        }
        if (!self)
            co_return;
        co_await m_audio->close();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        m_leaving = false;
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(m_game ? m_game->tr(QStringLiteral("Please retry saving before leaving."),
                                                        QStringLiteral("Probeer asseblief weer stoor voor jy gaan."))
                                           : QStringLiteral("Please retry saving before leaving."));
        co_return;
    }
    m_mayLeave = true;
    // Queued so that this coroutine has returned before the pop can destroy the page it belongs
    // to.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The screen may sit inside a page of its own (an arcade stage's frame): that page closes.
            if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPageHolds(this))
                navigator->pop();
        },
        Qt::QueuedConnection);
}

void SpellingBeeScreen::lifecycle(Qt::ApplicationState state)
{
    // Every other state, including merely inactive, counts as not active. The audio follows from
    // construction on, the game only once set-up has made it.
    const bool active = state == Qt::ApplicationActive;
    launchTask(m_audio->setActive(active));
    if (m_setUp && m_game)
        launchTask(m_game->setActive(active));
}

// --- the frame and the views --------------------------------------------------------------------------

void SpellingBeeScreen::buildFrame()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_content = new BeeVeil;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(16, 12, 16, 0);
    content->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_back = new SpaceIconButton(sbsGlyphIcon(QStringLiteral("←")), QString(), [this] { launchTask(exit()); }, m_content);
    m_back->setObjectName(QStringLiteral("bee-back"));
    header->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel *caption = plainLabel(QStringLiteral("KESTROVA · SPACE ARCADE"), m_content);
    caption->setStyleSheet(
        lookSheet(QStringLiteral("color: %arcade.gold%; font-size: 11px; font-weight: bold; letter-spacing: 2px;")));
    titles->addWidget(caption);
    m_title = plainLabel(QString(), m_content);
    m_title->setObjectName(QStringLiteral("bee-title"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: bold;"));
    titles->addWidget(m_title);
    header->addLayout(titles, 1);
    m_sound = new SpaceIconButton(sbsGlyphIcon(QStringLiteral("♪")), QString(), [this] { launchTask(m_audio->toggleEffects()); }, m_content);
    m_sound->setObjectName(QStringLiteral("bee-sound"));
    header->addWidget(m_sound);
    // The player's avatar: the initial of the name, the name as its tooltip.
    m_avatar = new QLabel(m_content);
    m_avatar->setObjectName(QStringLiteral("bee-avatar"));
    m_avatar->setFixedSize(38, 38);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setStyleSheet(lookSheet(QStringLiteral(
        "QLabel { background: %arcade.iconButton%; color: %arcade.gold%; border-radius: 19px; font-weight: bold; }")));
    header->addWidget(m_avatar);
    content->addLayout(header);

    m_busyLine = new QProgressBar(m_content);
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    m_busyLine->setRange(0, 0);
    m_busyLine->setTextVisible(false);
    m_busyLine->setFixedHeight(3);
    m_busyLine->setStyleSheet(lookSheet(QStringLiteral(
        "QProgressBar { background: transparent; border: none; } QProgressBar::chunk { background: %arcade.gold%; }")));
    m_busyLine->hide();
    content->addWidget(m_busyLine);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *centre = new QWidget;
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(0, 8, 0, 24);
    m_column = new QWidget(centre);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    // The column holds the only stretch factor above zero, so it takes the width up to the maximum
    // set in rebuild() and the sides share the rest. A viewport of 1400 with a maximum of 1080
    // leaves about 160 on each side.
    centring->addWidget(m_column, 100);
    centring->addStretch();
    setSeeThroughPage(m_scroll, centre);
    content->addWidget(m_scroll, 1);

    m_backdrop = new SpaceBackdrop(m_content, m_wallet, nullptr, this);
    root->addWidget(m_backdrop);
    refreshHeader();
}

void SpellingBeeScreen::refreshHeader()
{
    // Until the controller exists there is no language to ask for, so the English text stands in.
    const auto t = [this](const QString &en, const QString &af) { return m_game ? m_game->tr(en, af) : en; };
    m_title->setText(t(QStringLiteral("Spelling Bee"), QStringLiteral("Spelby")));
    m_back->setToolTip(t(QStringLiteral("Save and leave"), QStringLiteral("Stoor en gaan terug")));
    // Matches exit(), which ignores a back move while the controller is busy.
    m_back->setEnabled(!m_game || !m_game->busy());
    m_sound->setToolTip(t(QStringLiteral("Toggle sound effects"), QStringLiteral("Skakel klankeffekte")));
    m_sound->setEnabled(m_audio->isLoaded());
    m_sound->setIcon(sbsGlyphIcon(QStringLiteral("♪"), !m_audio->effectsEnabled()));
    // Gives "E" for the default "Explorer"; an empty name gives an empty badge.
    m_avatar->setText(m_launch.playerName.left(1).toUpper());
    m_avatar->setToolTip(m_launch.playerName);
    m_busyLine->setVisible(m_game && m_game->busy());
}

// Folds any number of requests into one rebuild in a later pass of the event loop. The delay also
// lets a click handler finish before the rebuild deletes the button it came from.
void SpellingBeeScreen::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &SpellingBeeScreen::rebuild, Qt::QueuedConnection);
}

BeeMascot *SpellingBeeScreen::mascot(int size, bool talking)
{
    // A reference into the hash, so the new mascot is stored by the assignment below. There is one
    // mascot for each size, and a view asking twice for the same size gets the same widget.
    BeeMascot *&mascot = m_mascots[size];
    if (!mascot)
        mascot = new BeeMascot(size, talking, m_keep);
    mascot->setTalking(talking);
    return mascot;
}

void SpellingBeeScreen::rebuild()
{
    // Cleared at the start, so a request made during the rebuild queues another one instead of
    // being lost.
    m_rebuildPending = false;
    // Read before the field is moved, because a change of parent takes its focus away.
    const bool hadFocus = m_answer->hasFocus();
    QList<QWidget *> kept{m_answer, m_trail};
    for (BeeMascot *mascot : std::as_const(m_mascots))
        kept.append(mascot);
    if (m_rewardSummary)
        kept.append(m_rewardSummary);
    // A control of the old view loses its focus quietly, so that the focus does not wander on.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_body && m_body->isAncestorOf(focused) && focused != m_answer)
        focused->clearFocus();
    // Must come before the delete below, which would otherwise destroy the kept pieces along with
    // the old view.
    for (QWidget *piece : std::as_const(kept))
        piece->setParent(m_keep);
    delete m_body;
    m_body = new QWidget(m_column);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_column->setMaximumWidth(m_args.arcadeStage ? 760 : 1080);

    // Covers the time before set-up as well, when there is no controller yet.
    if (!m_game || m_game->loading()) {
        m_viewName = QStringLiteral("loading");
        auto *spinner = new QProgressBar(m_body);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(160, 6);
        layout->addStretch();
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch();
    } else {
        BeeController *game = m_game;
        // The error panel is added above the normal view and does not replace it, so a round in
        // progress stays visible.
        if (!game->error().isEmpty()) {
            QLabel *text = plainLabel(game->error(), nullptr, QStringLiteral("bee-error"));
            text->setStyleSheet(
                lookSheet(QStringLiteral("color: %arcade.beeError%; font-size: 15px; font-weight: bold;")));
            auto *retry = new SpaceButton(game->tr(QStringLiteral("Retry"), QStringLiteral("Probeer weer")), QIcon(), QColor(bc::kPeach), 14,
                                          game->busy() ? std::function<void()>() : [this, game] {
                                              // Without stories the loading itself did not
                                              // succeed, so it is run again; with stories the
                                              // retry goes to the save. While busy the button gets
                                              // an empty callback.
                                              launchTask(game->stories().isEmpty() ? game->load() : game->retrySave());
                                          });
            retry->setObjectName(QStringLiteral("bee-retry"));
            auto *box = new QWidget;
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addWidget(text);
            boxLayout->addWidget(retry, 0, Qt::AlignLeft);
            layout->addWidget(new BeePanel(box, QColor(bc::kPeach)));
        }
        BeeViewContext context;
        context.game = game;
        context.stagePlay = m_args.arcadeStage.has_value();
        context.stageMode = m_args.stageMode;
        context.localPracticeOnly = m_args.localPracticeOnly;
        context.playerKey = m_launch.playerKey;
        context.width = m_scroll->viewport()->width();
        context.answer = m_answer;
        context.trail = m_trail;
        context.mascot = [this](int size, bool talking) { return mascot(size, talking); };
        context.rewardSummary = [this](const ArcadeRewardSummaryController::Arguments &arguments) {
            // One summary widget serves every rebuild: the first request creates it, later ones
            // only pass new arguments.
            if (!m_rewardSummary)
                m_rewardSummary = new ArcadeRewardSummary(arguments, m_keep);
            else
                m_rewardSummary->setArguments(arguments);
            return m_rewardSummary.data();
        };
        // Handed over as pointers to page members, so what the views keep there outlasts the view
        // being deleted.
        context.accentsOpen = &m_accentsOpen;
        context.lastStatus = &m_lastStatus;
        context.reportedRounds = &m_reported;
        context.reportError = m_reportError;
        context.start = [this] { launchTask(startFlight()); };
        context.lobby = [this] { launchTask(lobby()); };
        context.exit = [this] { launchTask(exit()); };
        context.submit = [this] { launchTask(submit()); };
        context.insert = [this](const QString &character) { insert(character); };
        context.retryReport = [this] {
            // Clearing the error first takes the message off the rebuilt view and lifts the block
            // in changed().
            m_reportError.clear();
            scheduleRebuild();
            if (m_game && m_game->round()) {
                try {
                    launchTask(notifyCompletion(m_game->round()->validatedCopy()));
                } catch (...) {
                }
            }
        };
        const std::optional<BeeRound> &round = game->round();
        QWidget *view = nullptr;
        // An index below the word count means a word is still open. With ten words, 0 to 9 show
        // the flight and 10 falls through to the result.
        if (game->playing() && round && round->index < round->words.size()) {
            m_viewName = context.stagePlay ? QStringLiteral("stageFlight") : QStringLiteral("flight");
            view = context.stagePlay ? bee_views::stageFlight(context) : bee_views::flight(context);
        } else if (game->playing() && round) {
            // The closing view is chosen by stageMode, while the flight and opening views go by
            // whether an arcade stage was passed.
            m_viewName = m_args.stageMode ? QStringLiteral("stageCompletion") : QStringLiteral("result");
            view = m_args.stageMode ? bee_views::stageCompletion(context) : bee_views::result(context);
        } else {
            m_viewName = context.stagePlay ? QStringLiteral("stageReady") : QStringLiteral("lobby");
            view = context.stagePlay ? bee_views::stageReady(context) : bee_views::lobby(context);
        }
        layout->addWidget(view);
        layout->addStretch();
    }
    m_columnLayout->addWidget(m_body);
    // The kept pieces the new view placed are shown again.
    QList<QWidget *> pieces{m_answer, m_trail};
    for (BeeMascot *mascot : std::as_const(m_mascots))
        pieces.append(mascot);
    if (m_rewardSummary)
        pieces.append(m_rewardSummary);
    for (QWidget *piece : std::as_const(pieces)) {
        // Moving a widget to a new parent hides it, so the pieces the view took are shown; those
        // still under m_keep stay out of sight.
        if (piece->parentWidget() != m_keep)
            piece->show();
    }
    // Gives focus back only if the field had it before and the new view left it enabled, so typing
    // goes on across a rebuild.
    if (hadFocus && m_answer->isEnabled())
        m_answer->setFocus(Qt::OtherFocusReason);
    refreshHeader();
}

#include "moc_spelling_bee_screen.cpp"
