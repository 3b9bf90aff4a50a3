/*
 * Runs a spelling session on screen: one word at a time is flashed, typed and judged, and a
 * results page follows. Each state change of the session controller passes through watch(), which
 * starts the section report and result video when a round ends and has render() build a new view.
 * Button presses run coroutines that call the controller and then check that the screen is still
 * alive and not closing, as both can change during a wait. start() must run first, since it
 * creates the argument record and the controller together. m_closing is set before the controller
 * is disposed, so work that resumes late stops early.
 */
#include "features/lessons/player/activities/spelling_screen.h"

#include "platform/assets/app_video_controller.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/activities/spelling_session_controller.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_flash_panel.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_round_header.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/section_arguments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Needs the index past the last word and one result per word: with 5 words, index 5 and 5 results.
// A null state or an empty word list counts as not complete.
bool spellingRoundComplete(const SpellingSessionState *state)
{
    return state && !state->wordList.isEmpty() && !state->results.isEmpty()
           && state->currentWordIndex >= state->wordList.size() && state->results.size() == state->wordList.size();
}

// User-perceived characters, so a letter with its accents takes one slot.
int spellingGraphemeCount(const QString &word)
{
    if (word.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    int count = 0;
    // The finder starts at 0 and gives -1 after the last boundary. For "sê" with a separate
    // combining accent it stops at 1 and 3, so the count is 2 although the string holds 3 code
    // units.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QLabel *spellingCentredText(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    // Words and error texts are shown literally, even if they contain something that looks like
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

SpellingScreen::SpellingScreen(QWidget *parent, TimerFactory &timers, std::chrono::milliseconds flashDelay)
    : QWidget(parent), m_timers(timers), m_flashDelay(flashDelay)
{
    setObjectName(QStringLiteral("SpellingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Back on the results page finishes the session and returns the payload. Back anywhere else,
    // including the loading and error pages, drops the session and pops without a result.
    Navigator::setBackHandler(this, [this] {
        if (showsResults()) {
            ErrorZone::launch(backToLesson(), this);
            return;
        }
        m_closing = true;
        if (m_controller)
            m_controller->dispose();
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
}

// The video view goes before the controller that built it is disposed. m_closing matters here
// because a QPointer to this screen is not yet null while this body runs.
SpellingScreen::~SpellingScreen()
{
    m_closing = true;
    if (m_controller)
        m_controller->dispose();
    if (m_videoView)
        m_videoView->setParent(nullptr);
    delete m_videoView;
    if (m_video)
        m_video->dispose();
}

void SpellingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, but the session may start only once.
    if (m_shown)
        return;
    m_shown = true;
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        const Navigator *navigator = Navigator::of(this);
        start(navigator ? navigator->settingsOf(this).arguments : QVariant());
    });
}

// Without a "story" argument neither record nor controller is created, and render() shows the
// missing-arguments text.
void SpellingScreen::start(const QVariant &arguments)
{
    const QVariantMap map = sectionArgumentsOf(arguments);
    m_onSectionCompleted = sectionCompletedOf(map);
    if (map.value(QStringLiteral("story")).toString().isEmpty()) {
        render();
        return;
    }
    m_record = SpellingSessionArgs::fromRoute(map);
    m_controller = std::make_unique<SpellingSessionController>(*m_record, m_timers, m_flashDelay);
    connect(m_controller.get(), &SpellingSessionController::stateChanged, this,
            [this](const SpellingSessionState &previous, const SpellingSessionState &current) {
                watch(&previous, current);
            });
    // The first state has no signal of its own here, so it is passed by hand with no previous
    // state to compare.
    watch(nullptr, m_controller->state());
}

// Compares the whole trimmed name, so " AF " matches and "af-ZA" does not.
bool SpellingScreen::isAfrikaans() const
{
    const QString language = m_record ? m_record->language.trimmed().toLower() : QString();
    return language == QLatin1String("afrikaans") || language == QLatin1String("af") || language == QLatin1String("afr");
}

bool SpellingScreen::isFeedbackAfrikaans() const
{
    // A prefix test without trimming, so "af-ZA" counts here.
    return m_record && m_record->language.toLower().startsWith(QLatin1String("af"));
}

QString SpellingScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(isAfrikaans() ? afrikaans : english);
}

void SpellingScreen::watch(const SpellingSessionState *previous, const SpellingSessionState &current)
{
    // Typing changes only the answer panel, which keeps its own text.
    if (previous) {
        // The old state is given the new input; if the two are then equal, nothing but the typing
        // changed. Rendering in that case would replace the answer panel at every key press.
        SpellingSessionState typed = *previous;
        typed.userInput = current.userInput;
        if (typed == current)
            return;
    }
    // Compares old with new so that the round's end acts once, not at every later change. A null
    // previous state counts as incomplete, so a session that opens already finished also triggers
    // it.
    const bool turnedComplete = !spellingRoundComplete(previous) && spellingRoundComplete(&current);
    // A redo round does not report the section again.
    if (turnedComplete && !current.redoMode)
        ErrorZone::launch(reportSection(), this);
    if (turnedComplete || (current.showResults && !(previous && previous->showResults)))
        ErrorZone::launch(prepareResultVideo(), this);
    render();
}

bool SpellingScreen::showsResults() const
{
    if (!m_controller)
        return false;
    // Loading and errors come first, since a word list that is still empty would pass the index
    // test (0 >= 0) and show results too early.
    const SpellingSessionState &state = m_controller->state();
    if (!m_record || state.isLoading || state.errorMessage)
        return false;
    return state.showResults || state.currentWordIndex >= state.wordList.size();
}

QWidget *SpellingScreen::makeAppBar(const QString &title)
{
    return lessonAppBar(title, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
}

void SpellingScreen::render()
{
    // The video view sits inside the old results view and would be deleted with it. Detached, it
    // can be placed in the next one and playback need not start over.
    if (m_videoView)
        m_videoView->setParent(nullptr);
    // Later, since the press that led here may come from inside the old view.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    const QString title = text("Spelling Test", "Speltoets");
    QWidget *view = nullptr;
    // This test must stay first: without a record there is no controller for the branches below to
    // read.
    if (!m_record) {
        view = new LessonScaffold(nullptr, spellingCentredText(QStringLiteral("Spelling session arguments missing"),
                                                               QStringLiteral("spellingMissing")));
    } else if (m_controller->state().isLoading) {
        auto *busy = new QProgressBar;
        busy->setObjectName(QStringLiteral("spellingLoading"));
        // An empty range makes the bar a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        view = new LessonScaffold(makeAppBar(title), busy);
    } else if (const std::optional<QString> &error = m_controller->state().errorMessage) {
        view = new LessonScaffold(makeAppBar(title), spellingCentredText(*error, QStringLiteral("spellingError")));
    } else if (!showsResults()) {
        view = new LessonScaffold(makeAppBar(title), buildRoundView());
    } else {
        view = new LessonScaffold(makeAppBar(text("Spelling Test Results", "Speltoets Uitslae")), buildResultsView());
    }
    m_view = view;
    m_view->setParent(this);
    layout()->addWidget(m_view);
    m_view->show();
    // An open word feedback stays above the new view.
    for (LessonWordFeedbackDialog *dialog : findChildren<LessonWordFeedbackDialog *>(Qt::FindDirectChildrenOnly))
        dialog->raise();
}

QWidget *SpellingScreen::buildRoundView()
{
    const SpellingSessionState &state = m_controller->state();
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    // The index counts from 0, the header from 1: index 0 of 5 words shows as word 1 of 5.
    layout->addWidget(new LessonRoundHeader(state.currentWordIndex + 1, int(state.wordList.size()),
                                            QStringLiteral("Watch • remember • spell"), body));
    const QString word = state.currentWord().value_or(QString());
    if (!state.inputPhase) {
        layout->addWidget(new LessonFlashPanel(state.showWord, word, nullptr, body), 1);
        return new LessonViewport(body);
    }
    LessonAnswerPanel::Options options;
    options.letterCount = spellingGraphemeCount(word);
    // Brings back what was typed if the view is rebuilt while the word is still being answered.
    options.initialText = state.userInput;
    options.prompt = text("What did you see?", "Wat het jy gesien?");
    options.submitLabel = text("Check answer", "Kontroleer antwoord");
    options.afrikaans = isAfrikaans();
    options.autoSubmit = false;
    options.onChanged = [this](const QString &typed) {
        if (m_controller)
            m_controller->updateUserInput(typed);
    };
    // A plain lambda that hands on the task of check(), not a coroutine itself, so the running
    // task does not depend on captures that go away with the panel.
    options.onSubmit = [this]() -> QCoro::Task<> { return check(); };
    auto *panel = new LessonAnswerPanel(std::move(options), body);
    // The name tells round and word apart: the third word of the first round is
    // "spelling:false:2".
    panel->setObjectName(QStringLiteral("spelling:%1:%2").arg(state.redoMode ? QStringLiteral("true") : QStringLiteral("false")).arg(state.currentWordIndex));
    layout->addWidget(panel, 1);
    return new LessonViewport(body);
}

QWidget *SpellingScreen::buildResultsView()
{
    const SpellingSessionState &state = m_controller->state();
    LessonResultPanel::Inputs inputs;
    inputs.eyebrow = state.practice ? text("Practice spelling", "Speloefening") : text("Spelling", "Speltoets");
    inputs.correct = int(state.results.count(true));
    inputs.total = int(state.wordList.size());
    std::optional<SectionRewardFeedback> attemptFeedback;
    if (m_record->rewardAttempt)
        attemptFeedback = m_record->rewardAttempt->feedback();
    // Feedback from the reward attempt takes precedence; the section report's feedback and status
    // are used only when there is none.
    if (attemptFeedback) {
        inputs.rewardFeedback = attemptFeedback;
        inputs.statusText = attemptFeedback->message();
    } else {
        inputs.rewardFeedback = m_sectionFeedback;
        inputs.statusText = m_sectionStatus;
    }
    if (m_video) {
        // Built once per video and reused by later renders; prepareResultVideo() clears the
        // pointer when a new video arrives.
        if (!m_videoView)
            m_videoView = m_video->buildView();
        inputs.visual = m_videoView;
    }
    inputs.afrikaans = isAfrikaans();
    // Offered only after a first round with at least one wrong answer, so a redo round does not
    // lead to another.
    if (!state.redoMode && state.results.contains(false)) {
        auto *redo = new LessonResultAction(text("Practise the tricky words", "Oefen die moeilike woorde"),
                                            LessonIcons::replay(Qt::white),
                                            [this]() -> QCoro::Task<> { return practiseMissedWords(); }, true);
        redo->setObjectName(QStringLiteral("spellingRedo"));
        inputs.actions.append(redo);
    }
    auto *back = new LessonResultAction(text("Back to lesson", "Terug na les"), LessonIcons::arrowForward(Qt::white),
                                        [this]() -> QCoro::Task<> { return backToLesson(); });
    back->setObjectName(QStringLiteral("spellingBackToLesson"));
    inputs.actions.append(back);
    return new LessonViewport(new LessonResultPanel(std::move(inputs)), LessonViewport::kPanelWidth);
}

void SpellingScreen::showSaveFailed()
{
    if (m_closing)
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(QString::fromUtf8(kSaveFailedMessage), std::chrono::seconds(4));
}

QCoro::Task<> SpellingScreen::check()
{
    if (!m_controller)
        co_return;
    QPointer<SpellingScreen> self(this);
    SpellingSubmitResult result;
    bool failed = false;
    try {
        result = co_await m_controller->submitAnswer();
    } catch (...) {
        failed = true;
    }
    // The pointer is tested first, because m_closing is a member and cannot be read once the
    // screen is gone.
    if (!self || m_closing)
        co_return;
    if (failed) {
        showSaveFailed();
        co_return;
    }
    if (!result.accepted)
        co_return;
    if (result.showFeedback) {
        const SpellingSessionState &state = m_controller->state();
        // Read after the submission, so the dialog learns whether any word is left in the round.
        const bool roundOver = state.currentWordIndex >= state.wordList.size();
        co_await showLessonWordFeedback(this, isFeedbackAfrikaans(), result.isCorrect, roundOver, result.expectedWord,
                                        result.answer);
        if (!self || m_closing)
            co_return;
    }
    // Reached after the feedback dialog is done, or at once when the accepted answer calls for
    // none.
    m_controller->resumeAfterResultVideo();
}

QCoro::Task<> SpellingScreen::reportSection()
{
    // Lets one report run at a time and none after a success. A failed one leaves m_reportDone
    // false, so a later call may try again.
    if (!m_onSectionCompleted || m_reportRunning || m_reportDone)
        co_return;
    QPointer<SpellingScreen> self(this);
    m_reportRunning = true;
    ++m_sectionReports;
    // The local copy keeps the callback alive through the wait, even if the screen is destroyed
    // meanwhile.
    const SectionSubmitAction report = m_onSectionCompleted;
    std::optional<SectionRewardFeedback> feedback;
    try {
        // An exception leaves the feedback empty and so ends in the same pending status as a
        // report that returns nothing.
        feedback = co_await report();
    } catch (...) {
    }
    if (!self)
        co_return;
    m_reportRunning = false;
    if (feedback) {
        m_reportDone = true;
        m_sectionFeedback = feedback;
        m_sectionStatus = feedback->message();
    } else {
        m_sectionStatus = QString::fromUtf8(kSectionPendingMessage);
    }
    if (!m_closing)
        render();
}

QCoro::Task<> SpellingScreen::prepareResultVideo()
{
    if (m_videoPreparing || !m_controller)
        co_return;
    QPointer<SpellingScreen> self(this);
    m_videoPreparing = true;
    const QList<bool> &results = m_controller->state().results;
    const qsizetype correct = results.count(true);
    // Whole numbers avoid rounding: 7 of 10 gives 70 >= 70 and passes, 2 of 3 gives 20 >= 21 and
    // does not. With no results the total of 1 gives 0 >= 7, the lower outcome.
    const qsizetype total = results.isEmpty() ? 1 : results.size();
    // At least seven in ten right.
    m_videoAsset = correct * 10 >= total * 7 ? QStringLiteral("assets/png/happy_cow.mp4")
                                             : QStringLiteral("assets/png/unhappy_cow.mp4");
    std::shared_ptr<AppVideoController> video = co_await VideoAssetControllerFactory::createInitializedController(m_videoAsset);
    if (!self || m_closing) {
        // The screen has not taken this video over, so it must be disposed here.
        if (video)
            video->dispose();
        co_return;
    }
    m_videoPreparing = false;
    if (!video)
        co_return;
    if (m_videoView)
        m_videoView->setParent(nullptr);
    // The old view goes before its controller, and the emptied pointer makes buildResultsView()
    // build one for the new video.
    delete m_videoView;
    if (m_video)
        m_video->dispose();
    m_video = std::move(video);
    m_video->setLooping(false);
    m_video->play();
    render();
}

QCoro::Task<> SpellingScreen::backToLesson()
{
    if (!m_controller)
        co_return;
    QPointer<SpellingScreen> self(this);
    try {
        co_await m_controller->completeSession();
    } catch (...) {
        // A failed save keeps the results page open, so the button can be pressed again.
        if (self)
            showSaveFailed();
        co_return;
    }
    if (!self || m_closing)
        co_return;
    // Set before the pop, so a second call still waiting on the save stops at the check above
    // instead of popping another page.
    m_closing = true;
    // Taken before the controller is disposed, since it is built from the controller's state.
    const QVariantMap payload = completionPayload();
    m_controller->dispose();
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(payload);
}

QCoro::Task<> SpellingScreen::practiseMissedWords()
{
    if (!m_controller)
        co_return;
    QPointer<SpellingScreen> self(this);
    try {
        // Nothing is drawn here on success; the view follows the controller's state changes
        // through watch().
        co_await m_controller->redoIncorrectWords();
    } catch (...) {
        if (self)
            showSaveFailed();
    }
}

QVariantMap SpellingScreen::completionPayload() const
{
    if (!m_controller)
        return {};
    const SpellingSessionState &state = m_controller->state();
    QList<bool> judged;
    QStringList words;
    QStringList answers;
    // With a reward attempt outside practice, the original words are judged afresh against the
    // original answers, ignoring case and outer spaces. A word without an answer is wrong: 5 words
    // with 3 answers give at least 2 wrong items. Otherwise the current round's own results are
    // used.
    if (m_record && m_record->rewardAttempt && !state.practice) {
        words = state.originalWordList;
        answers = m_controller->originalRewardAnswers();
        for (qsizetype i = 0; i < words.size(); ++i)
            judged.append(i < answers.size()
                          && answers.at(i).trimmed().toLower() == words.at(i).trimmed().toLower());
    } else {
        judged = state.results;
        words = state.wordList;
        answers = state.userAnswers;
    }
    QVariantList wrongItems;
    for (qsizetype i = 0; i < judged.size(); ++i) {
        // value() gives an empty string past the end of a list, so a missing answer is reported as
        // empty.
        if (!judged.at(i))
            wrongItems.append(QVariantMap{{QStringLiteral("word"), words.value(i)}, {QStringLiteral("answer"), answers.value(i)}});
    }
    return {{QStringLiteral("completed"), true},
            {QStringLiteral("section"), QStringLiteral("spelling")},
            {QStringLiteral("correctCount"), int(judged.count(true))},
            {QStringLiteral("totalQuestions"), int(judged.size())},
            {QStringLiteral("redoCompleted"), state.redoMode},
            {QStringLiteral("wrongItems"), wrongItems}};
}

#include "moc_spelling_screen.cpp"
