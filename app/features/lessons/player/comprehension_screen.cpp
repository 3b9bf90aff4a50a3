/*
 * Presents a comprehension quiz as a horizontal strip of question pages, driven by keys, taps,
 * buttons and swipes. Input changes the quiz controller, whose changed() signal runs render();
 * that refreshes the header and buttons and passes the marks down to the pages. Buttons and keys
 * move the index first and then scroll the strip to it, while a swipe scrolls first and
 * pageScrolled() sets the index afterwards. Arguments are read and loading starts once, after the
 * screen is first shown.
 */
#include "features/lessons/player/comprehension_screen.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/comprehension_question_page.h"
#include "features/lessons/player/comprehension_screen_texts.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/section_arguments.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString ComprehensionScreen::kVerificationFailed
    = QStringLiteral("This comprehension assessment could not be verified. Return to the lesson and refresh.");
const QString ComprehensionScreen::kQuestionsUnavailable
    = QStringLiteral("Questions could not be loaded. Return to the lesson.");

namespace {

constexpr int kComprehensionPageMs = 120;
constexpr int kComprehensionFocusRepeatMs = 60;
const QString kYarlaPicture = QStringLiteral("assets/images/zoralune/yarla.png");

// The assistant's round portrait; an accent disc while the picture is not in the bundle.
QPixmap comprehensionAssistantPixmap(int size)
{
    // A picture that fails to load and data that cannot be decoded both end as a null image, which
    // selects the accent disc below.
    QImage picture;
    try {
        picture = QImage::fromData(AssetManifestCache::loadAsset(kYarlaPicture));
    } catch (const AppException &) {
        picture = QImage();
    }
    QPixmap round(size, size);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(circle);
    if (picture.isNull()) {
        painter.fillRect(round.rect(), LessonLook::accent());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, size, size),
                          picture.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    return round;
}

} // namespace

// Builds the whole widget tree before connecting the controller, because render() touches the
// header, the page area and both buttons. The quiz has no questions yet, so the first render shows
// the loading bar.
ComprehensionScreen::ComprehensionScreen(QWidget *parent)
    : QWidget(parent), m_quiz(new ComprehensionUiController(this))
{
    setObjectName(QStringLiteral("ComprehensionScreen"));
    setFocusPolicy(Qt::StrongFocus);
    Navigator::setBlocksBack(this, true);
    LessonFonts::ensureRegistered();

    auto *content = new QWidget;
    content->setFocusPolicy(Qt::NoFocus);

    m_header = new QWidget(content);
    m_assistant = new QLabel(m_header);
    m_assistant->setFixedSize(44, 44);
    m_assistant->setPixmap(comprehensionAssistantPixmap(44));
    m_counter = new QLabel(m_header);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(LessonFonts::font(LessonLook::textFamily(), 16, QFont::Bold, this));
    m_counter->setStyleSheet(QStringLiteral("color: white;"));
    m_progress = new QProgressBar(m_header);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    m_progress->setStyleSheet(lookSheet(QStringLiteral("QProgressBar { background: %lesson.veil/40%; border: none;"
                                                       " border-radius: 4px; }"
                                                       "QProgressBar::chunk { background: %1; border-radius: 4px; }"))
                                  .arg(LessonLook::success().name()));
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(6);
    headerText->addWidget(m_counter);
    headerText->addWidget(m_progress);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(16, 12, 16, 4);
    headerRow->setSpacing(12);
    headerRow->addWidget(m_assistant, 0, Qt::AlignVCenter);
    headerRow->addLayout(headerText, 1);

    m_loading = new QProgressBar(content);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedSize(160, 8);

    m_pageArea = new QScrollArea(content);
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setFocusPolicy(Qt::NoFocus);
    // The strip is wider than the viewport and is sized by hand in layoutPages(), so the scroll
    // area must not resize it to fit.
    m_pageArea->setWidgetResizable(false);
    // The bars are hidden but still hold the scroll position: the page animation writes the
    // horizontal bar's value and pageScrolled() listens to it.
    m_pageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_pageArea->viewport()->setAutoFillBackground(false);
    m_pageStrip = new QWidget;
    m_pageStrip->setAutoFillBackground(false);
    setSeeThroughPage(m_pageArea, m_pageStrip, SeeThroughSize::ownSize);
    m_pageAnimation = new QPropertyAnimation(m_pageArea->horizontalScrollBar(), "value", this);
    m_pageAnimation->setDuration(kComprehensionPageMs);
    m_pageAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Page width follows the viewport rather than the screen, so its resize events are the ones to
    // watch.
    m_pageArea->viewport()->installEventFilter(this);
    QScroller::grabGesture(m_pageArea->viewport(), QScroller::LeftMouseButtonGesture);
    // A swipe turns one page, however fast it is flung (a fast fling would otherwise skip pages).
    connect(QScroller::scroller(m_pageArea->viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        // A press leaves only the current page and its neighbours as resting places. Once the
        // scroller is idle the full set is restored.
        if (state == QScroller::Pressed)
            limitSwipe(m_quiz->state().index);
        else if (state == QScroller::Inactive)
            limitSwipe(-1);
    });
    connect(m_pageArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ComprehensionScreen::pageScrolled);

    m_previous = new QToolButton(content);
    // Neither button takes focus on a click, so the arrow, letter and digit keys keep reaching the
    // screen's own key handler.
    m_previous->setFocusPolicy(Qt::NoFocus);
    m_previous->setIcon(LessonIcons::arrowBack(Qt::white));
    m_previous->setIconSize(QSize(26, 26));
    m_previous->setAutoRaise(true);
    connect(m_previous, &QToolButton::clicked, this, &ComprehensionScreen::goPrev);
    m_confirm = new QPushButton(content);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setIcon(LessonIcons::check(Qt::white));
    m_confirm->setIconSize(QSize(22, 22));
    m_confirm->setFont(LessonFonts::font(LessonLook::textFamily(), 17, QFont::Bold, this));
    connect(m_confirm, &QPushButton::clicked, this, &ComprehensionScreen::submitCurrentAnswer);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(16, 4, 16, 16);
    actions->setSpacing(12);
    actions->addWidget(m_previous);
    actions->addWidget(m_confirm, 1);

    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_header);
    contentLayout->addWidget(m_loading, 1, Qt::AlignCenter);
    contentLayout->addWidget(m_pageArea, 1);
    contentLayout->addLayout(actions);

    m_quizFrame = new LessonScaffold(makeAppBar(QStringLiteral("Radur avezereda"), &m_title),
                                     new LessonAdventureBackdrop(content));
    m_frames = new QStackedLayout(this);
    m_frames->setContentsMargins(0, 0, 0, 0);
    m_frames->addWidget(m_quizFrame);

    connect(m_quiz, &ComprehensionUiController::changed, this, &ComprehensionScreen::render);
    // No changed() has been emitted yet, so the first state is drawn by hand.
    render();
}

ComprehensionScreen::~ComprehensionScreen() = default;

// The navigator is looked up when the button is pressed, not when the bar is built; without one
// the press does nothing.
QWidget *ComprehensionScreen::makeAppBar(const QString &title, QLabel **titleOut)
{
    return lessonAppBar(title, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    }, titleOut);
}

// A widget can be shown many times, so m_shown limits the focus request and the load to the first.
// The zero timer lets the current event finish and is dropped if the screen is destroyed before it
// fires.
void ComprehensionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    requestKeyboardFocus();
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        if (m_loadStarted)
            return;
        m_loadStarted = true;
        const Navigator *navigator = Navigator::of(this);
        // The arguments are read before load() is called. Without a navigator an invalid QVariant
        // is passed on.
        readArguments(sectionArgumentsOf(navigator ? navigator->settingsOf(this).arguments : QVariant()));
        ErrorZone::launch(load(), this);
    });
}

void ComprehensionScreen::selectOption(int position, const QString &letter)
{
    if (m_submitting)
        return;
    // The lock depends on the list being present, not on its content, so an empty journalled list
    // also locks the first round. The practice round skips this check.
    if (!m_quiz->state().isRedo && m_journalledFirstAnswers)
        return;
    m_quiz->selectOption(position, letter);
    requestKeyboardFocus();
}

// The answer comes from the cursor, not from an earlier choice. Tapping B also moves the cursor to
// B, so confirming keeps it, but moving on to C with the arrows makes C the answer. If
// selectOption() refuses, goNext() still runs, so a locked round can be paged through. A question
// without options stops here.
void ComprehensionScreen::submitCurrentAnswer()
{
    const std::optional<QString> answer = m_quiz->currentHighlightedAnswer();
    if (!answer)
        return;
    selectOption(m_quiz->state().index, *answer);
    goNext();
}

// With 5 questions, index 3 moves on to 4, and index 4 goes to submitAnswers().
void ComprehensionScreen::goNext()
{
    const ComprehensionUiState &state = m_quiz->state();
    if (state.index < state.count() - 1) {
        // The index changes before the strip scrolls, so when the scroll arrives pageScrolled()
        // finds the target page already current and publishes nothing.
        m_quiz->moveQuestion(+1);
        showPage(m_quiz->state().index, true);
        requestKeyboardFocus();
        return;
    }
    submitAnswers();
}

// Escape and Backspace also come here, so on the first question they do nothing.
void ComprehensionScreen::goPrev()
{
    if (m_quiz->state().index <= 0)
        return;
    m_quiz->moveQuestion(-1);
    showPage(m_quiz->state().index, true);
    requestKeyboardFocus();
}

// Asks for focus twice, on the next pass of the event loop and again after 60 ms, since another
// widget may take it in between. Each attempt checks again that the screen is visible and, if it
// has a navigator, still mounted. Both timers end with the screen.
void ComprehensionScreen::requestKeyboardFocus()
{
    auto focus = [this] {
        if (Navigator::of(this) && !Navigator::isMounted(this))
            return;
        if (isVisible() && focusPolicy() != Qt::NoFocus) {
            // A dialog that just closed may have left its window active; nothing else brings
            // the quiz's window back.
            window()->activateWindow();
            setFocus(Qt::OtherFocusReason);
        }
    };
    QTimer::singleShot(0, this, focus);
    QTimer::singleShot(kComprehensionFocusRepeatMs, this, focus);
}

// Must list the same keys as the switch in keyPressEvent(). A key handled there but absent here
// could be taken by a shortcut before it arrives.
bool ComprehensionScreen::handlesKey(const QKeyEvent *event) const
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_A:
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_D:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        return true;
    default:
        return false;
    }
}

bool ComprehensionScreen::event(QEvent *event)
{
    // Keys the quiz handles (Escape and Backspace above all) never reach a shortcut such as the
    // navigator's back; while a submit runs or the dialog is open every key is held here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_submitting || m_dialogOpen || handlesKey(key)) {
            // Accepting the override tells Qt to deliver the key as an ordinary press instead of
            // triggering a shortcut, so it then reaches keyPressEvent().
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Letters and digits choose by option letter, not by place on the page: 3 means C even when the
// file lists C first. They only choose, whereas Enter chooses and moves on.
void ComprehensionScreen::keyPressEvent(QKeyEvent *event)
{
    if (m_submitting || m_dialogOpen) {
        // Accepted without any action, so the held key does not travel on to a parent widget.
        event->accept();
        return;
    }
    const int index = m_quiz->state().index;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submitCurrentAnswer();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        m_quiz->moveHighlight(+1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        m_quiz->moveHighlight(-1);
        break;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        goPrev();
        break;
    case Qt::Key_A:
    case Qt::Key_1:
        selectOption(index, QStringLiteral("A"));
        break;
    case Qt::Key_B:
    case Qt::Key_2:
        selectOption(index, QStringLiteral("B"));
        break;
    case Qt::Key_C:
    case Qt::Key_3:
        selectOption(index, QStringLiteral("C"));
        break;
    case Qt::Key_D:
    case Qt::Key_4:
        selectOption(index, QStringLiteral("D"));
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns without reaching the accept below, so the base class decides whether the key
        // passes to the parent.
        return;
    }
    event->accept();
}

void ComprehensionScreen::mousePressEvent(QMouseEvent *event)
{
    requestKeyboardFocus();
    QWidget::mousePressEvent(event);
}

// The viewport already has its new size when this event arrives, so layoutPages() can read it. The
// event is not consumed and the viewport still handles it.
bool ComprehensionScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageArea->viewport() && event->type() == QEvent::Resize)
        layoutPages();
    return QWidget::eventFilter(watched, event);
}

// Redraws everything from the controller's state, so it can run at any time and in any number.
// Pages are rebuilt only when the questions or the round change; a choice or a cursor move keeps
// the existing rows and only updates their marks.
void ComprehensionScreen::render()
{
    const ComprehensionUiState &state = m_quiz->state();
    if (state.isRedo != m_pagesForRedo || state.questions != m_pageQuestions)
        rebuildPages();
    const int count = state.count();
    const bool hasQuestions = count > 0;
    m_header->setVisible(hasQuestions);
    m_loading->setVisible(!hasQuestions);
    m_pageArea->setVisible(hasQuestions);
    if (hasQuestions) {
        m_counter->setText(comprehensionText(m_afrikaans, QStringLiteral("Question %1 of %2"), QStringLiteral("Vraag %1 van %2"))
                               .arg(state.index + 1)
                               .arg(count));
        m_progress->setRange(0, count);
        // The index is zero-based, so question 3 of 5 has index 2 and fills 3 of 5 steps. The
        // clamp is needed because setQuestionIndex() accepts any position.
        m_progress->setValue(std::clamp(state.index + 1, 0, count));
    }
    m_previous->setToolTip(comprehensionText(m_afrikaans, QStringLiteral("Previous question"), QStringLiteral("Vorige vraag")));
    m_previous->setAccessibleName(m_previous->toolTip());
    const bool last = hasQuestions && state.index >= count - 1;
    // A single ampersand in button text marks a keyboard mnemonic in Qt, so the one in "Check &
    // next" has to be made literal.
    m_confirm->setText(literalAmpersands(last ? comprehensionText(m_afrikaans, QStringLiteral("Finish"), QStringLiteral("Voltooi"))
                                              : comprehensionText(m_afrikaans, QStringLiteral("Check & next"),
                                                                  QStringLiteral("Kontroleer & volgende"))));
    m_confirm->setEnabled(!m_submitting && hasQuestions);

    for (int i = 0; i < m_pages.size(); ++i) {
        // There is one page per question after the rebuild check above, so the page number is a
        // valid question index here.
        const QStringList letters = ComprehensionUiState::optionLetters(state.questions.at(i));
        const auto cursor = state.highlightedOptionIndex.constFind(i);
        // The cursor counts in sorted letters, so it is turned into a letter before the page looks
        // for the row. The clamp matches currentHighlightedAnswer(), so an existing cursor marks
        // the row that confirming would take.
        const QString highlighted = cursor != state.highlightedOptionIndex.cend() && !letters.isEmpty()
                                        ? letters.at(std::clamp(*cursor, 0, int(letters.size()) - 1))
                                        : QString();
        m_pages.at(i)->setMarks(state.selectedAnswers.value(i), highlighted);
    }
}

// The old pages are deleted at once, not later, so this must not run from a signal of one of their
// rows. The language is fixed when a page is built; m_afrikaans has to be set before the questions
// are published.
void ComprehensionScreen::rebuildPages()
{
    const ComprehensionUiState &state = m_quiz->state();
    qDeleteAll(m_pages);
    m_pages.clear();
    // Recorded before layoutPages(), which can move the scroll bar and so lead to another
    // render(); that one must find the pages up to date and not rebuild them again.
    m_pageQuestions = state.questions;
    m_pagesForRedo = state.isRedo;
    for (int i = 0; i < state.count(); ++i) {
        auto *page = new ComprehensionQuestionPage(state.questions.at(i), m_afrikaans, state.isRedo,
                                                   [this, i](const QString &letter) { selectOption(i, letter); },
                                                   m_pageStrip);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        page->show();
        m_pages << page;
    }
    layoutPages();
}

// Pages sit side by side, each as wide as the viewport and as tall as the tallest one needs. For a
// 400 by 600 viewport and three pages, the tallest needing 700, the pages start at 0, 400 and 800
// and the strip is 1200 by 700.
void ComprehensionScreen::layoutPages()
{
    const QSize size = m_pageArea->viewport()->size();
    const int width = std::max(1, size.width());
    int height = size.height();
    // heightForWidth() is not positive when a layout's height does not depend on its width; the
    // size hint is used then.
    for (ComprehensionQuestionPage *page : std::as_const(m_pages))
        height = std::max(height, page->heightForWidth(width) > 0 ? page->heightForWidth(width) : page->sizeHint().height());
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages.at(i)->setGeometry(i * width, 0, width, height);
    }
    m_pageStrip->resize(width * std::max<qsizetype>(1, m_pages.size()), height);
    // Snap positions and the scroll offset are in pixels, so both are set again for the new width:
    // page 2 lies at 800 when pages are 400 wide and at 1000 when they are 500. The strip is
    // resized first because its size sets the scroll range.
    limitSwipe(-1);
    showPage(m_quiz->state().index, false);
}

// With pages 400 wide, starting from page 2 allows stops at 400, 800 and 1200. A negative fromPage
// lifts the limit and allows a stop at each page.
void ComprehensionScreen::limitSwipe(int fromPage)
{
    const int width = std::max(1, m_pageArea->viewport()->width());
    QList<qreal> snaps;
    for (int i = 0; i < m_pages.size(); ++i)
        if (fromPage < 0 || std::abs(i - fromPage) <= 1)
            snaps << qreal(i * width);
    QScroller::scroller(m_pageArea->viewport())->setSnapPositionsX(snaps);
}

void ComprehensionScreen::showPage(int page, bool animate)
{
    QScrollBar *bar = m_pageArea->horizontalScrollBar();
    const int target = std::max(0, page) * std::max(1, m_pageArea->viewport()->width());
    // A slide still running would overwrite the new position, and pageScrolled() ignores movement
    // while it runs.
    m_pageAnimation->stop();
    if (!animate || ReducedMotion::enabled()) {
        bar->setValue(target);
        return;
    }
    m_pageAnimation->setStartValue(bar->value());
    m_pageAnimation->setEndValue(target);
    m_pageAnimation->start();
}

// Positions passed during an animated slide are ignored, since the index was already set and would
// otherwise jump back to the pages in between. For a swipe the nearest page wins: at width 400,
// offset 590 gives page 1 and 610 gives page 2.
void ComprehensionScreen::pageScrolled(int value)
{
    if (m_pageAnimation->state() == QAbstractAnimation::Running || m_pages.isEmpty())
        return;
    const int width = std::max(1, m_pageArea->viewport()->width());
    const int page = std::clamp(int(std::lround(double(value) / width)), 0, int(m_pages.size()) - 1);
    // The value changes many times during one swipe; publishing only when the page differs avoids
    // a render for each small movement.
    if (page != m_quiz->state().index)
        m_quiz->setQuestionIndex(page);
}

#include "moc_comprehension_screen.cpp"
