/*
 * Builds the reading activity's widgets and shows the one that fits the controller's state: the
 * missing story note, the gate, the story or the result panel. The constructor only builds and
 * connects; the first showEvent() reads the route arguments and starts loading the story, because
 * the navigator is looked up from the placed page. From then on the controller's changed signal
 * leads to render(), which derives the whole display from the controller again. Buttons and keys
 * go the other way, into controller methods. The controller reaches the navigator through two
 * callbacks set here, one that opens the quiz and one that closes the page.
 */
#include "features/lessons/player/reading_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/reading/story_page_view.h"
#include "features/lessons/player/reading_screen_controller.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/lesson/lesson_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without a focus policy a click on the button leaves the keyboard focus where it was, so the page
// turning keys go on working.
QToolButton *readingSideButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(56, 96);
    button->setIconSize(QSize(32, 32));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The background must arrive as a finished colour, already passed through lookSheet(), because it
// is filled into %1 after the sheet's own colour names are replaced. The sheet repeats the fixed
// 56 by 96 size of the button.
void readingStyleSideButton(QToolButton *button, const QString &background)
{
    button->setStyleSheet(
        lookSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px;"
                                 " min-width: 56px; max-width: 56px; min-height: 96px; max-height: 96px; }"
                                 "QToolButton:disabled { background: %lesson.accent/0.3%; }"))
            .arg(background));
}

} // namespace

ReadingScreen::ReadingScreen(QWidget *parent) : ReadingScreen(TimerFactory::lessonPacing(), parent) {}

// The timers are passed on to the controller, which paces the story and measures the speed test
// with them. The controller is made first because the widgets below connect to it and the page
// view needs its pacer.
ReadingScreen::ReadingScreen(TimerFactory &timers, QWidget *parent)
    : QWidget(parent), m_controller(new ReadingScreenController(timers, this))
{
    setObjectName(QStringLiteral("ReadingScreen"));
    setFocusPolicy(Qt::StrongFocus);

    auto *appBar = new QWidget;
    auto *barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto *back = new QToolButton(appBar);
    back->setObjectName(QStringLiteral("readingBack"));
    // The lessons' white arrow on the dark page: the platform drew a "←" on a light square.
    back->setIcon(LessonIcons::arrowBack(Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at the click, as the page may not be placed in one while the
        // constructor runs.
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    barLayout->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Reading"), appBar);
    title->setObjectName(QStringLiteral("readingTitle"));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    m_chipsBar = makeChipRow(QStringLiteral("readingChipsBar"), appBar);
    barLayout->addWidget(m_chipsBar);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QScrollArea(body);
    strip->setObjectName(QStringLiteral("readingChipsStripArea"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    m_chipsStrip = makeChipRow(QStringLiteral("readingChipsStrip"), nullptr);
    setSeeThroughPage(strip, m_chipsStrip);
    // The strip's height is fixed from the finished chip row, with 8 pixels to spare, so the row
    // has to be filled before this line.
    strip->setFixedHeight(m_chipsStrip->sizeHint().height() + 8);
    m_stripArea = strip;
    bodyLayout->addWidget(strip);

    m_stack = new QStackedWidget(body);
    bodyLayout->addWidget(m_stack, 1);

    m_noStory = new QLabel(QStringLiteral("No story to read."), m_stack);
    m_noStory->setObjectName(QStringLiteral("readingNoStory"));
    m_noStory->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_noStory);

    auto *gate = new QWidget;
    gate->setObjectName(QStringLiteral("readingGate"));
    auto *gateLayout = new QVBoxLayout(gate);
    auto *heading = new QLabel(QStringLiteral("Ready for your story?"), gate);
    heading->setObjectName(QStringLiteral("readingGateHeading"));
    heading->setAlignment(Qt::AlignCenter);
    gateLayout->addWidget(heading);
    m_gateLine = new QLabel(gate);
    m_gateLine->setObjectName(QStringLiteral("readingGateLine"));
    m_gateLine->setAlignment(Qt::AlignCenter);
    m_gateLine->setWordWrap(true);
    gateLayout->addWidget(m_gateLine);
    auto *start = new QPushButton(QStringLiteral("Start reading"), gate);
    start->setObjectName(QStringLiteral("startReading"));
    start->setFocusPolicy(Qt::NoFocus);
    // The button and the Enter key both end in beginReading(), which ignores a second start.
    connect(start, &QPushButton::clicked, m_controller, &ReadingScreenController::beginReading);
    gateLayout->addWidget(start);
    m_gate = new LessonViewport(gate, LessonViewport::kActivityWidth);
    m_stack->addWidget(m_gate);

    m_readingArea = new QWidget;
    m_readingArea->setObjectName(QStringLiteral("readingArea"));
    auto *readingLayout = new QHBoxLayout(m_readingArea);
    m_previousButton = readingSideButton(QStringLiteral("previousPage"), m_readingArea);
    m_previousButton->setIcon(QIcon(QStringLiteral(":/assets/images/icons/chevron_left.svg")));
    m_previousButton->setToolTip(QStringLiteral("Previous page"));
    m_previousButton->setText(QStringLiteral("Previous page"));
    readingStyleSideButton(m_previousButton, lookSheet(QStringLiteral("%lesson.accent%")));
    connect(m_previousButton, &QToolButton::clicked, m_controller,
            &ReadingScreenController::goToPreviousManualFullPage);
    m_nextButton = readingSideButton(QStringLiteral("nextPage"), m_readingArea);
    // One button serves two steps: on the last page it ends the speed test, before that it turns
    // the page. render() uses the same onLastPage() check for its icon and text, so the two must
    // change together.
    connect(m_nextButton, &QToolButton::clicked, this, [this] {
        if (m_controller->onLastPage())
            ErrorZone::launch(m_controller->finishManualWpmTest(), this);
        else
            m_controller->advanceManualFullPageTest();
    });
    m_pageView = new StoryPageView(&m_controller->pacer(), m_readingArea);
    // A click on the story may take the focus. The view handles no keys itself, so they travel up
    // through its parents to this screen.
    m_pageView->setFocusPolicy(Qt::ClickFocus);
    readingLayout->addWidget(m_previousButton, 0, Qt::AlignVCenter);
    readingLayout->addWidget(m_pageView, 1);
    readingLayout->addWidget(m_nextButton, 0, Qt::AlignVCenter);
    m_stack->addWidget(m_readingArea);

    m_scaffold = new LessonScaffold(appBar, body, nullptr, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The opener runs as a coroutine and resumes with what the quiz page was closed with. Without
    // a navigator it gives a null QVariant, which openComprehension() does not take as a request
    // to leave.
    m_controller->setQuizOpener([this](QVariantMap arguments) -> QCoro::Task<QVariant> {
        QPointer<Navigator> navigator = Navigator::of(this);
        if (!navigator)
            co_return QVariant();
        co_return co_await navigator->pushNamed(QStringLiteral("/comprehension"), std::move(arguments));
    });
    m_controller->setCloser([this](const QVariant &result) { closeWith(result); });
    connect(m_controller, &ReadingScreenController::changed, this, &ReadingScreen::render);
    // pageTurned arrives after the pacer has already moved, so the current page is the target and
    // only the page left has to be remembered for the slide.
    connect(m_controller, &ReadingScreenController::pageTurned, m_pageView,
            [this](int from, int to, const ReadingScreenController::PageTurn &turn) {
                m_pageView->animateTurn(from, to, turn.durationMs, turn.curve);
            });
    // The zero timer sets the focus after the current event is handled, when the change of the
    // visible page has gone through. With this screen as its context the call is dropped if the
    // screen is destroyed first.
    connect(m_controller, &ReadingScreenController::readingFocusRequested, this, [this] {
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    });
    connect(m_controller, &ReadingScreenController::panelFocusRequested, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // The viewport is null until buildPanel() has run.
            if (m_panelViewport)
                m_panelViewport->setFocus(Qt::OtherFocusReason);
        });
    });
    render();
}

// The application's signal is cut first, so no state change reaches a screen half torn down. The
// controller is a child and still alive here; closing it stops the clocks and makes waiting
// coroutines give up at their next check.
ReadingScreen::~ReadingScreen()
{
    disconnect(m_lifecycleConnection);
    m_controller->close();
}

// Called twice, for the title bar and for the strip. Both rows carry the same object names, and
// renderChips() finds the value labels by name within each row, so a name changed here must change
// there as well.
QWidget *ReadingScreen::makeChipRow(const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    const QList<std::pair<QString, QString>> chips{{QStringLiteral("Mode"), QStringLiteral("chipMode")},
                                                   {QStringLiteral("Words"), QStringLiteral("chipWords")},
                                                   {QStringLiteral("Next"), QStringLiteral("chipNext")}};
    for (const auto &[label, valueName] : chips) {
        auto *chip = new QFrame(row);
        chip->setObjectName(QStringLiteral("readingChip"));
        chip->setStyleSheet(
            lookSheet(QStringLiteral("QFrame#readingChip { background: %lesson.veil/0.9%;"
                                     " border-radius: 12px; } QLabel { color: %lesson.ink%; font-size: 13px; }")));
        auto *chipLayout = new QVBoxLayout(chip);
        chipLayout->setContentsMargins(10, 2, 10, 2);
        chipLayout->setSpacing(0);
        chipLayout->addWidget(new QLabel(label, chip));
        auto *value = new QLabel(chip);
        value->setObjectName(valueName);
        chipLayout->addWidget(value);
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return row;
}

// A page can be shown many times, for instance after the quiz above it closes. m_placed limits the
// set-up to the first time, so arguments are not read again, signals are not connected twice and
// the story is not reloaded.
void ReadingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        &ReadingScreen::didChangeAppLifecycleState);
    if (Navigator *navigator = Navigator::of(this)) {
        // The stack can change because of other pages too; the controller closes once this page
        // itself is no longer mounted.
        connect(navigator, &Navigator::stackChanged, this, [this] {
            if (!Navigator::isMounted(this))
                m_controller->close();
        });
        m_controller->readArguments(navigator->settingsOf(this).arguments);
    } else {
        // A null argument has no story, so render() shows the note instead of the gate.
        m_controller->readArguments(QVariant());
    }
    // readArguments() emits no signal, so the gate text and the chips need this call. Loading
    // comes last because it depends on the paths the arguments set.
    render();
    ErrorZone::launch(m_controller->loadStory(), this);
}

void ReadingScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_controller->didChangeAppLifecycleState(state);
}

void ReadingScreen::keyPressEvent(QKeyEvent *event)
{
    // A held key would otherwise start the story and then run through its pages, or end the speed
    // test, by its repeats.
    if (event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Once the reading is finished the controller takes no more keys, and Enter presses the
    // panel's button instead. Keys nobody uses go to the base class, which leaves them to the
    // parent widget.
    if (m_controller->finished()) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_panelAction) {
            ErrorZone::launch(m_panelAction->press(), this);
            return;
        }
    } else if (m_controller->handleKey(key)) {
        return;
    }
    QWidget::keyPressEvent(event);
}

// Of all that render() sets, the place of the chips alone depends on the width.
void ReadingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderChips();
}

void ReadingScreen::renderChips()
{
    const bool visible = m_controller->chipsVisible();
    const bool inBar = width() >= kChipsInBarWidth;
    // At most one row shows: at a width of 600 the chips are in the title bar, at 599 in the
    // strip. When they are hidden altogether, the texts are left as they are.
    m_chipsBar->setVisible(visible && inBar);
    m_stripArea->setVisible(visible && !inBar);
    if (!visible)
        return;
    const ReadingScreenController::Chips chips = m_controller->chips();
    for (QWidget *row : {m_chipsBar, m_chipsStrip}) {
        row->findChild<QLabel *>(QStringLiteral("chipMode"))->setText(chips.mode);
        row->findChild<QLabel *>(QStringLiteral("chipWords"))->setText(chips.words);
        row->findChild<QLabel *>(QStringLiteral("chipNext"))->setText(chips.next);
    }
}

// The order of the checks matters. m_started stays set after the end, so finished must be asked
// before started, and neither means anything until a story is known.
void ReadingScreen::render()
{
    renderChips();
    if (!m_controller->argsRead() || !m_controller->hasStory()) {
        // Before the arguments are read the gate stands there with an empty line; afterwards a
        // missing story is certain and the note takes its place.
        m_stack->setCurrentWidget(m_controller->argsRead() ? static_cast<QWidget *>(m_noStory) : m_gate);
        m_gateLine->setText(QString());
        return;
    }
    if (m_controller->finished()) {
        // The panel is made at the first finished render and reused by later ones, so its speed
        // and language are those of that moment.
        if (!m_panel)
            buildPanel();
        m_stack->setCurrentWidget(m_panelViewport);
        return;
    }
    if (!m_controller->started()) {
        m_gateLine->setText(m_controller->methodName() + QStringLiteral(" will start the reading flow."));
        m_stack->setCurrentWidget(m_gate);
        return;
    }
    m_stack->setCurrentWidget(m_readingArea);
    // The side buttons belong to the speed test alone; in timed reading the pacer moves on by
    // itself and the keys can still turn full pages.
    const bool test = m_controller->isManualFullPageTest();
    m_previousButton->setVisible(test);
    m_nextButton->setVisible(test);
    if (test) {
        // On the first page there is nothing before it, and goToPreviousManualFullPage() would
        // ignore the click.
        m_previousButton->setEnabled(m_controller->currentPage() >= 1);
        const bool last = m_controller->onLastPage();
        const QString text = last ? QStringLiteral("Finish and calculate speed") : QStringLiteral("Next page");
        m_nextButton->setText(text);
        m_nextButton->setToolTip(text);
        m_nextButton->setIcon(QIcon(last ? QStringLiteral(":/assets/images/icons/check.svg")
                                         : QStringLiteral(":/assets/images/icons/chevron_right.svg")));
        readingStyleSideButton(m_nextButton,
                               last ? lookSheet(QStringLiteral("%lesson.done%"))
                                    : lookSheet(QStringLiteral("%lesson.accent%")));
        m_nextButton->setEnabled(true);
    }
    m_pageView->update();
}

void ReadingScreen::buildPanel()
{
    // The language is settled once for the whole panel, so button, heading and metric cannot mix
    // languages.
    const bool afrikaans = m_controller->isAfrikaansStudent();
    auto *action = new LessonResultAction(
        afrikaans ? QStringLiteral("Begin begripstoets") : QStringLiteral("Start comprehension"),
        QIcon(QStringLiteral(":/assets/images/icons/book.svg")),
        [controller = QPointer<ReadingScreenController>(m_controller)]() -> QCoro::Task<> {
            if (controller)
                co_await controller->openComprehension();
        });
    action->setObjectName(QStringLiteral("startComprehension"));
    m_panelAction = action;
    LessonResultPanel::Inputs inputs;
    inputs.eyebrow = afrikaans ? QStringLiteral("Lees") : QStringLiteral("Reading");
    inputs.headline = afrikaans ? QStringLiteral("Mooi gelees!") : QStringLiteral("Story complete!");
    inputs.message = afrikaans ? QStringLiteral("Wag asb vir die leesterapeut voor jy met die begripstoets begin.")
                               : QStringLiteral("You’ve read the story. Now show what you remember!");
    inputs.metricLabel = afrikaans ? QStringLiteral("Leesspoed") : QStringLiteral("Reading speed");
    // After a speed test this is the measured speed, since the controller stores it before it
    // reports the end.
    inputs.metricValue = QStringLiteral("%1 WPM").arg(m_controller->passedWpm());
    inputs.actions = {action};
    inputs.afrikaans = afrikaans;
    m_panel = new LessonResultPanel(std::move(inputs));
    m_panelViewport = new LessonViewport(m_panel, LessonViewport::kActivityWidth);
    m_panelViewport->setObjectName(QStringLiteral("readingResultViewport"));
    m_panelViewport->setFocusPolicy(Qt::StrongFocus);
    m_stack->addWidget(m_panelViewport);
}

// Pops only while this page is on top. With another page above it, pop() would close that one and
// hand it this result.
void ReadingScreen::closeWith(const QVariant &result)
{
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->topPage() == this)
        navigator->pop(result);
}

#include "moc_reading_screen.cpp"
