/*
 * Turns the controller's state into one page at a time and hands the learner's actions back to it.
 * Every change signal leads to render(), which compares a key of the visible state with the last
 * one and rebuilds the page when they differ. The controller reaches the screen through hooks for
 * feedback, messages, the redo question and closing. Loading starts after the first show event,
 * when the route arguments can be read. The redo question is an overlay on the same screen that
 * reports one answer by signal.
 */
#include "features/lessons/player/activities/percept_spelling_view.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"

#include "platform/assets/app_video_controller.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_flash_panel.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_round_header.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/section_arguments.h"
#include "kit/ui/role_alpha.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Decodes as UTF-8 because the texts contain letters and signs beyond ASCII, such as "ê" and "•".
QString perceptText(bool afrikaans, const char *english, const char *afrikaansText)
{
    return QString::fromUtf8(afrikaans ? afrikaansText : english);
}

} // namespace

// Covers the screen as its child and sits outside its layout, so it has to place itself and follow
// the screen's size. Both buttons end in answer(), as does a press beside the panel.
PerceptRedoQuestion::PerceptRedoQuestion(QWidget *screen, bool afrikaans) : QWidget(screen)
{
    setObjectName(QStringLiteral("perceptRedoQuestion"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("perceptRedoPanel"));
    // Without a filled background the shade painted by the overlay would show through between the
    // labels.
    m_panel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *title = new QLabel(perceptText(afrikaans, "Redo Perceptual Spelling?", "Doen Perseptuele Spelling weer?"), m_panel);
    title->setTextFormat(Qt::PlainText);
    QFont heading = title->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    title->setFont(heading);
    auto *text = new QLabel(
        perceptText(afrikaans,
                    "Would you like to redo with the same file & speed, or go back to change the file/speed first?",
                    "Wil jy dit weer doen met dieselfde lêer en spoed, of eers teruggaan om die lêer of spoed te verander?"),
        m_panel);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    m_back = new QPushButton(perceptText(afrikaans, "Back to Adjust", "Terug na verstelling"), m_panel);
    m_back->setObjectName(QStringLiteral("backToAdjust"));
    m_redo = new QPushButton(perceptText(afrikaans, "Redo Now", "Doen nou weer"), m_panel);
    m_redo->setObjectName(QStringLiteral("redoNow"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_redo);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_redo, &QPushButton::clicked, this, [this] { answer(false); });
    // The overlay gets no resize from a layout, so it watches the screen for one.
    screen->installEventFilter(this);
    fit();
    show();
    // Puts the overlay above the page's widgets. Focus then goes to "Redo Now", taking the
    // keyboard away from the page beneath.
    raise();
    m_redo->setFocus();
}

void PerceptRedoQuestion::answer(bool backToAdjust)
{
    // A further click or press before the deletion must not send a second answer.
    if (m_answered)
        return;
    m_answered = true;
    hide();
    Q_EMIT answered(backToAdjust);
    // Deletion is deferred because the click or mouse press that led here is still being handled
    // by this widget or its button.
    deleteLater();
}

// Covers the screen and centres the panel, which is at most 480 wide and otherwise leaves 32 free:
// a screen 1000 wide gives 480, one 400 wide gives 368. Very narrow screens give 0, not a negative
// width.
void PerceptRedoQuestion::fit()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const int width = std::min(480, std::max(0, this->width() - 32));
    m_panel->setFixedWidth(width);
    // Comes after the width is fixed, since the height of the wrapped text depends on it, and
    // before the move, which needs the final height.
    m_panel->adjustSize();
    m_panel->move((this->width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

bool PerceptRedoQuestion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit();
    // The event is passed on, so the screen still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void PerceptRedoQuestion::mousePressEvent(QMouseEvent *event)
{
    // A press on the shade means "Redo Now", not "Back to Adjust".
    if (!m_panel->geometry().contains(event->position().toPoint()))
        answer(false);
    // Accepting keeps the press from travelling on to the screen beneath.
    event->accept();
}

// Shades the whole screen; the panel is a child and is therefore painted on top.
void PerceptRedoQuestion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), roleAt(LessonColour::shade, 110));
}

// The layout and the signal connection must be in place before the first render(), which adds a
// page to the layout. That first page is the loading page, as there are no words yet.
PerceptSpellingView::PerceptSpellingView(PerceptSpellingKind kind, TimerFactory &timers, QWidget *parent)
    : QWidget(parent)
{
    PerceptSpellingController::Hooks hooks;
    // An ordinary lambda that returns the feedback's task, not a coroutine itself, so its captures
    // needn't survive a suspension.
    hooks.feedback = [this](bool afrikaans, bool correct, bool lastWord, QString word,
                            QString answer) -> QCoro::Task<> {
        return showLessonWordFeedback(this, afrikaans, correct, lastWord, std::move(word), std::move(answer));
    };
    hooks.notice = [this](QString message) {
        // Without a navigator the message is dropped.
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message, std::chrono::seconds(4));
    };
    hooks.askRedo = [this] { return askRedoOption(); };
    hooks.close = [this](QVariant result) { closeWith(result); };
    // The controller asks this after its suspensions, so work that finishes after the page has
    // left the navigator changes nothing more.
    hooks.shown = [this] { return Navigator::isMounted(this); };
    m_controller = new PerceptSpellingController(kind, std::move(hooks), timers, std::chrono::seconds(1), this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_controller, &PerceptSpellingController::changed, this, &PerceptSpellingView::render);
    render();
}

// The controller is a child and is deleted later, in the base class destructor. Disposing it here
// stops its timers and keeps it from calling the hooks, which capture this view, while the view is
// being taken apart.
PerceptSpellingView::~PerceptSpellingView()
{
    m_controller->dispose();
}

void PerceptSpellingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can come again, for example after the page was hidden. A second start would load
    // the words anew and lose the round.
    if (m_started)
        return;
    m_started = true;
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        const Navigator *navigator = Navigator::of(this);
        // Without a navigator an invalid value is passed on in place of the route's arguments.
        const QVariantMap arguments = sectionArgumentsOf(navigator ? navigator->settingsOf(this).arguments : QVariant());
        ErrorZone::launch(m_controller->initFromArgs(arguments), this);
    });
}

// Pops when this page is on top. If another page lies above, or this one has already left, popping
// would close the wrong page.
void PerceptSpellingView::closeWith(const QVariant &result)
{
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->topPage() == this)
        navigator->pop(result);
}

// Shows the question and waits for its answer; true means going back to adjust.
QCoro::Task<bool> PerceptSpellingView::askRedoOption()
{
    SharedResult<bool> chosen;
    auto *question = new PerceptRedoQuestion(this, m_controller->afrikaans());
    m_question = question;
    // The lambdas hold copies of the result that share its state with the one awaited below, hence
    // the capture by value.
    connect(question, &PerceptRedoQuestion::answered, this, [chosen](bool back) mutable { chosen.complete(back); });
    // If the question is destroyed unanswered, the waiting coroutine still resumes, with false.
    // After an answer this signal arrives as well, so the first completion has to be the one that
    // counts.
    connect(question, &QObject::destroyed, this, [chosen]() mutable { chosen.complete(false); });
    const bool back = co_await chosen;
    co_return back;
}

// The bar is created with an empty title, which is filled in through the label handed back in
// "shown".
QWidget *PerceptSpellingView::makeAppBar(const QString &title)
{
    // The frame's back control leaves like the window's back move.
    QLabel *shown = nullptr;
    QWidget *bar = lessonAppBar(QString(), [this] {
        // Uses maybePop() and not closeWith(), so that the back handler set in render() decides
        // the completion value.
        if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
            navigator->maybePop();
    }, &shown);
    // The lesson's language names the activity; an English name reads the page's language.
    LanguageReread::text(shown, [shown, title] { return FamilyCopy::of(shown).text(title); });
    return bar;
}

// Names what the page shows, testing the states in the same order as render(). The third word of
// the first round gives "flash:0:2:0" while blank, "flash:0:2:1" while visible and "input:0:2"
// while typing. Anything a page displays that can change while it stands has to be part of its
// key, or the page goes stale.
QString PerceptSpellingView::pageKey() const
{
    const PerceptSpellingController &c = *m_controller;
    if (c.errorText())
        return QStringLiteral("error");
    if (c.hasNoWords())
        return QStringLiteral("noWords");
    if (c.roundWords().isEmpty())
        return QStringLiteral("loading");
    // Holds whether there is a video, so the page is built again when the first one arrives.
    if (c.showsResults())
        return QStringLiteral("results:%1:%2:%3")
            .arg(c.isPracticeRound())
            .arg(c.resultVideo() ? 1 : 0)
            .arg(c.correctCount());
    // The typed text is left out on purpose of stability: a rebuild during typing would replace
    // the field and its cursor.
    if (c.isInputPhase())
        return QStringLiteral("input:%1:%2").arg(c.isPracticeRound()).arg(c.index());
    return QStringLiteral("flash:%1:%2:%3").arg(c.isPracticeRound()).arg(c.index()).arg(c.showWord());
}

// Swaps the whole page whenever the key has changed. It runs directly from the controller's
// signal, possibly while a button of the old page is still handling its click.
void PerceptSpellingView::render()
{
    const QString key = pageKey();
    // Signals that change nothing visible end here, so the page keeps its focus and running state.
    if (key == m_key && m_page)
        return;
    m_key = key;
    if (m_page) {
        // The page may hold the button whose press led here.
        m_page->hide();
        m_layout->removeWidget(m_page);
        m_page->deleteLater();
    }
    // The old panels live on until their deferred deletion. Clearing the pointers keeps the focus
    // step below from reaching an old answer field.
    m_answerPanel.clear();
    m_flashPanel.clear();
    m_resultPanel.clear();

    const PerceptSpellingController &c = *m_controller;
    QWidget *page = nullptr;
    // An error comes first: it is set before any words are stored, so the empty list would
    // otherwise read as loading.
    if (c.errorText()) {
        m_pageKind = Page::error;
        auto *text = new QLabel(*c.errorText());
        text->setObjectName(QStringLiteral("errorText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        page = new LessonScaffold(makeAppBar(QString()), text);
    } else if (c.hasNoWords()) {
        m_pageKind = Page::noWords;
        auto *text = new QLabel(perceptText(c.afrikaans(), "No words were found for this activity.", "Geen woorde is vir hierdie aktiwiteit gevind nie."));
        text->setObjectName(QStringLiteral("noWordsText"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        page = new LessonScaffold(makeAppBar(c.title()), text);
    } else if (c.roundWords().isEmpty()) {
        m_pageKind = Page::loading;
        auto *indicator = new QProgressBar;
        indicator->setObjectName(QStringLiteral("loadingIndicator"));
        // A range from 0 to 0 makes Qt show a busy indicator without a percentage.
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->addStretch(1);
        column->addWidget(indicator, 0, Qt::AlignCenter);
        column->addStretch(1);
        page = new LessonScaffold(makeAppBar(c.title()), holder);
    } else if (c.showsResults()) {
        m_pageKind = Page::results;
        page = buildResults();
    } else {
        m_pageKind = Page::round;
        page = buildRound();
    }
    // The window's back move on the results leaves like "Back to lesson"; before, it leaves with nothing.
    if (m_pageKind == Page::results)
        Navigator::setBackHandler(this, [this] { closeWith(true); });
    else
        Navigator::setBackHandler(this, {});
    m_page = page;
    m_layout->addWidget(page);
    // An answer panel exists in the input phase alone. Its field gets the focus once the page is
    // in the layout, so the learner can type right away.
    if (m_answerPanel)
        m_answerPanel->field()->setFocus();
    // Told last, when the page is in place. Rebuilds call it again, and the controller sees to it
    // that the row is saved once.
    if (m_pageKind == Page::results)
        m_controller->resultsShown();
}

// Builds the page for one word: a header with the progress, then the answer panel or the flash
// panel, depending on the phase.
QWidget *PerceptSpellingView::buildRound()
{
    const PerceptSpellingController &c = *m_controller;
    const QString word = c.currentWord().value_or(QString());
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // The index counts from 0 and the header from 1: index 2 of 10 words reads as word 3.
    layout->addWidget(new LessonRoundHeader(c.index() + 1, int(c.roundWords().size()),
                                            perceptText(c.afrikaans(), "Watch • remember • spell", "Kyk • onthou • spel")));
    if (c.isInputPhase()) {
        LessonAnswerPanel::Options options;
        options.letterCount = int(lessonLetters(word, int(word.size())).size());
        // The controller's copy of the text fills the field, so a rebuilt panel would keep what
        // was typed. It is empty for a new word.
        options.initialText = c.input();
        options.prompt = perceptText(c.afrikaans(), "What did you see?", "Wat het jy gesien?");
        options.submitLabel = perceptText(c.afrikaans(), "Check answer", "Kontroleer antwoord");
        options.afrikaans = c.afrikaans();
        options.autoSubmit = false;
        // Every edit is copied to the controller, because the check reads the answer from there
        // and not from the field.
        options.onChanged = [this](const QString &text) { m_controller->setInput(text); };
        // The check outlives the panel (the flash panel replaces it when the input phase ends),
        // so it runs on the controller; the controller ignores a second check while one runs.
        options.onSubmit = [this]() { return startCheck(); };
        m_answerPanel = new LessonAnswerPanel(std::move(options));
        layout->addWidget(m_answerPanel);
    } else {
        // The flash panel serves the blank time as well; showWord() tells it whether the word is
        // visible.
        m_flashPanel = new LessonFlashPanel(c.showWord(), word);
        layout->addWidget(m_flashPanel);
    }
    return new LessonScaffold(makeAppBar(c.title()), new LessonViewport(column));
}

// The returned task is finished at once, while the check goes on by itself. The panel that asked
// for it therefore doesn't wait through the journalling and the feedback.
QCoro::Task<> PerceptSpellingView::startCheck()
{
    ErrorZone::launch(m_controller->handleInputSubmit(), m_controller);
    co_return;
}

// Shows the round just finished, so after practice the total is the number of words in the last
// practice round and not that of the full list.
QWidget *PerceptSpellingView::buildResults()
{
    const PerceptSpellingController &c = *m_controller;
    LessonResultPanel::Inputs inputs;
    inputs.eyebrow = c.resultHeading();
    inputs.correct = c.correctCount();
    inputs.total = int(c.roundWords().size());
    // An attempt can exist without feedback; the status text is then left unset.
    if (c.rewardAttempt()) {
        inputs.rewardFeedback = c.rewardAttempt()->feedback();
        if (inputs.rewardFeedback)
            inputs.statusText = inputs.rewardFeedback->message();
    }
    // Missing until the video has been made, so the first results page may stand without it.
    if (c.resultVideo())
        inputs.visual = c.resultVideo()->buildView();
    inputs.afrikaans = c.afrikaans();
    // Offered after a first round with mistakes. Practice rounds need no such action, as they
    // repeat by themselves until every word is right.
    if (!c.isPracticeRound() && c.correctCount() != c.roundWords().size()) {
        auto *redo = new LessonResultAction(perceptText(c.afrikaans(), "Practise the tricky words", "Oefen die moeilike woorde"), LessonIcons::replay(Qt::white),
                                            [this] { return m_controller->redoIncorrectWords(); }, true);
        redo->setObjectName(QStringLiteral("practiseTrickyWords"));
        inputs.actions.append(redo);
    }
    auto *leave = new LessonResultAction(perceptText(c.afrikaans(), "Back to lesson", "Terug na les"), LessonIcons::arrowForward(Qt::white),
                                         [this]() -> QCoro::Task<> {
                                             // Completes the page with true, the same value as the
                                             // back move on this page; "Back to Adjust" completes
                                             // it with false.
                                             closeWith(true);
                                             co_return;
                                         });
    leave->setObjectName(QStringLiteral("backToLesson"));
    inputs.actions.append(leave);
    m_resultPanel = new LessonResultPanel(std::move(inputs));
    return new LessonScaffold(makeAppBar(c.title()),
                              new LessonViewport(m_resultPanel, LessonViewport::kPanelWidth));
}

#include "moc_percept_spelling_view.cpp"
