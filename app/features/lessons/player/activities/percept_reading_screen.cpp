/*
 * Shows a story in a character grid and, once the controller reports the reading finished, swaps
 * the page for a result panel. Construction starts the video load, while the first show event
 * queues start(), which builds the controller from the route arguments. From then on the
 * controller's changed signal drives render(), which rebuilds the whole view from controller
 * state. The video arrives on its own schedule, so either the result panel or the video may be
 * ready first. Closing disposes the controller before the route is popped.
 */
#include "features/lessons/player/activities/percept_reading_screen.h"

#include "platform/assets/app_video_controller.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/activities/percept_reading_screen_controller.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <cmath>

namespace {

// The text with every character centred in a cell of its own, so the characters of all lines
// stand in columns; a line wider than the box is drawn smaller to fit.
class PerceptTextGrid : public QWidget
{
public:
    // Cell size before scaling: a line of 40 characters is 960 wide at full size.
    static constexpr int kCellWidth = 24;
    static constexpr int kCellHeight = 42;

    PerceptTextGrid(const QString &text, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("perceptTextGrid"));
        // Splitting an empty string would give one empty line; an empty list keeps the grid at
        // zero height until text has loaded.
        m_lines = text.isEmpty() ? QStringList() : text.split(u'\n');
        setProperty("lines", m_lines);
        LessonFonts::ensureRegistered();
        m_font = LessonFonts::font(QStringLiteral("Sen"), 22, QFont::Bold, this);
        // The width may shrink to the scroll area's viewport, so wide lines are scaled and not
        // scrolled sideways. The height is fixed by the line count, so long texts scroll
        // vertically.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(int(m_lines.size()) * kCellHeight);
    }

    QSize sizeHint() const override
    {
        qsizetype widest = 0;
        for (const QString &line : m_lines)
            widest = std::max(widest, line.size());
        return QSize(int(widest) * kCellWidth, int(m_lines.size()) * kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgba(LessonColour::perceptInk));
        painter.setFont(m_font);
        for (int row = 0; row < m_lines.size(); ++row) {
            const QString &line = m_lines.at(row);
            // With 50 characters a line needs 1200; in a widget 600 wide the scale is 0.5. An
            // empty line has a full width of 0 and keeps scale 1, so nothing is divided by zero.
            const double full = double(line.size()) * kCellWidth;
            const double scale = full > width() && full > 0 ? width() / full : 1.0;
            painter.save();
            // Moves a shrunken line down by half the height it lost, keeping it centred in its
            // row: at scale 0.5 that is 10.5 of the 42.
            painter.translate(0, row * kCellHeight + (1.0 - scale) * kCellHeight / 2);
            painter.scale(scale, scale);
            for (int column = 0; column < line.size(); ++column)
                painter.drawText(QRectF(column * kCellWidth, 0, kCellWidth, kCellHeight), Qt::AlignCenter,
                                 QString(line.at(column)));
            // Drops this row's shift and scale; otherwise they would add up from row to row.
            painter.restore();
        }
    }

private:
    QStringList m_lines;
    QFont m_font;
};

} // namespace

// The route arguments are not read here but after the first show. The back handler reports true
// only for a finished reading, and false while there is no controller yet.
PerceptReadingScreen::PerceptReadingScreen(QWidget *parent, TimerFactory &timers) : QWidget(parent), m_timers(timers)
{
    setObjectName(QStringLiteral("PerceptReadingScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ErrorZone::launch(initVideo(), this);
    Navigator::setBackHandler(this, [this] { closeWith(m_controller && m_controller->isFinished()); });
}

PerceptReadingScreen::~PerceptReadingScreen()
{
    // Application state changes must not reach a page that is being torn down.
    disconnect(m_lifecycleConnection);
    if (m_controller)
        m_controller->dispose();
    // The view is taken out of the result panel and deleted before the video it was built from is
    // disposed. The pointer is null if no view was built, and the delete then does nothing.
    if (m_videoView)
        m_videoView->setParent(nullptr);
    delete m_videoView;
    if (m_video)
        m_video->dispose();
}

// Loads the video while the page is already usable. The page may be destroyed during the wait, so
// members are touched only after `self` has been checked.
QCoro::Task<> PerceptReadingScreen::initVideo()
{
    QPointer<PerceptReadingScreen> self(this);
    std::shared_ptr<AppVideoController> video
        = co_await VideoAssetControllerFactory::createInitializedController(QStringLiteral("assets/png/happy_cow.mp4"));
    if (!self) {
        // With the page gone nobody else will take this video, so it is disposed here.
        if (video)
            video->dispose();
        co_return;
    }
    m_video = std::move(video);
    // The reading view has no place for the video, so a redraw is needed only if the result panel
    // is already up. In the other case buildResultView() finds the video when it runs.
    if (m_video && m_controller && m_controller->isFinished())
        render();
}

void PerceptReadingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; a second start would replace the
    // controller and lose the reading in progress.
    if (m_shown)
        return;
    m_shown = true;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        &PerceptReadingScreen::didChangeAppLifecycleState);
    setFocus();
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        // Without a navigator the arguments are empty, which gives pace 0 and therefore an untimed
        // test.
        const Navigator *navigator = Navigator::of(this);
        start(navigator ? navigator->settingsOf(this).arguments : QVariant());
    });
}

void PerceptReadingScreen::start(const QVariant &arguments)
{
    // The signals are connected before loadStory() is launched, so no change is missed. The first
    // render shows an empty grid until the text arrives.
    m_controller = std::make_unique<PerceptReadingScreenController>(PerceptReadingArguments::fromRoute(arguments), m_timers);
    connect(m_controller.get(), &PerceptReadingScreenController::changed, this, &PerceptReadingScreen::render);
    connect(m_controller.get(), &PerceptReadingScreenController::readingStarted, this, [this] {
        // In a test readingStarted comes just before changed, whose render replaces the view.
        // Waiting one turn of the event loop puts the focus on the page after that rebuild.
        QTimer::singleShot(0, this, [this] { setFocus(); });
    });
    render();
    ErrorZone::launch(m_controller->loadStory(), this);
}

void PerceptReadingScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (m_controller)
        m_controller->appLifecycleChanged(state);
}

void PerceptReadingScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Both Enter keys finish the reading in either mode. The controller ignores a press that
        // comes too early or too late, and the event is still accepted so that it goes no further.
        if (m_controller)
            ErrorZone::launch(m_controller->finishByKey(), this);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PerceptReadingScreen::closeWith(bool result)
{
    // Nothing runs on once the page is closing, even before it is destroyed.
    if (m_controller)
        m_controller->dispose();
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(result);
}

QWidget *PerceptReadingScreen::makeAppBar()
{
    QLabel *title = nullptr;
    // lessonAppBar hands the title label back through its last argument, so the text can come from
    // a callback and not a fixed string.
    QWidget *bar = lessonAppBar(QString(), [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    }, &title);
    LanguageReread::text(title, [title] { return FamilyCopy::of(title).text(QStringLiteral("Perceptual Reading")); });
    return bar;
}

void PerceptReadingScreen::render()
{
    // The video's view survives a rebuild of the result panel that holds it.
    if (m_videoView)
        m_videoView->setParent(nullptr);
    // Later, since the press that led here may come from inside the old view.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    // Only a finished controller leads to the result view, which relies on the controller being
    // there.
    QWidget *body = m_controller && m_controller->isFinished() ? buildResultView() : buildReadingView();
    m_view = new LessonScaffold(makeAppBar(), body, nullptr, this);
    m_view->setObjectName(m_controller && m_controller->isFinished() ? QStringLiteral("perceptResultView")
                                                                     : QStringLiteral("perceptReadingView"));
    layout()->addWidget(m_view);
    // Takes the keyboard back if the page had it or no child holds it, so Enter keeps working
    // after a rebuild; a focused child is left alone.
    if (hasFocus() || !focusWidget())
        setFocus();
}

// The text box and the button refuse focus, so key presses stay with the page and reach
// keyPressEvent().
QWidget *PerceptReadingScreen::buildReadingView()
{
    auto *body = new QWidget;
    body->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(body);
    const PerceptReadingArguments args = m_controller ? m_controller->arguments() : PerceptReadingArguments();
    const bool testMode = args.testMode;

    auto *story = new QLabel(args.story, body);
    story->setObjectName(QStringLiteral("perceptStory"));
    story->setTextFormat(Qt::PlainText);
    story->setAlignment(Qt::AlignCenter);
    story->setFont(LessonFonts::font(QStringLiteral("Sen"), 28, QFont::Bold, body));
    layout->addWidget(story);

    // A pace below 1 means none was set; a pace of 250 reads "250 WPM • Full page".
    const QString pace = args.pace < 1 ? QStringLiteral("Test speed") : QStringLiteral("%1 WPM").arg(args.pace);
    auto *paceLine = new QLabel(pace + QStringLiteral(" • Full page"), body);
    paceLine->setObjectName(QStringLiteral("perceptPaceLine"));
    paceLine->setTextFormat(Qt::PlainText);
    paceLine->setAlignment(Qt::AlignCenter);
    layout->addWidget(paceLine);

    auto *box = new QScrollArea(body);
    box->setObjectName(QStringLiteral("perceptTextBox"));
    box->setFocusPolicy(Qt::NoFocus);
    box->setWidgetResizable(true);
    box->setStyleSheet(QStringLiteral("QScrollArea#perceptTextBox { background: white; border-radius: 16px; }"));
    auto *grid = new PerceptTextGrid(m_controller ? m_controller->text() : QString(), box);
    grid->setAutoFillBackground(true);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Window, Qt::white);
    grid->setPalette(palette);
    setSeeThroughPage(box, grid);
    // The stretch gives the text box all the spare height.
    layout->addWidget(box, 1);

    // Qt reads a lone & in button text as a shortcut marker, hence the pass through
    // literalAmpersands.
    auto *finish = new QPushButton(LessonIcons::check(Qt::white),
                                   literalAmpersands(testMode ? QStringLiteral("Finish reading & save time")
                                                              : QStringLiteral("Finished reading early")),
                                   body);
    finish->setObjectName(QStringLiteral("perceptFinish"));
    finish->setFocusPolicy(Qt::NoFocus);
    finish->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(finish, &QPushButton::clicked, this, [this, testMode] {
        if (!m_controller)
            return;
        // Finishing rebuilds the view and removes this button, so the work is launched with the
        // page as its context, not the button.
        ErrorZone::launch(testMode ? m_controller->finishManual() : m_controller->finishEarlyTimed(), this);
    });
    layout->addWidget(finish);
    return body;
}

QWidget *PerceptReadingScreen::buildResultView()
{
    const PerceptReadingScreenController &state = *m_controller;
    LessonResultPanel::Inputs inputs;
    inputs.eyebrow = FamilyCopy::of(this).text(QStringLiteral("Perceptual reading"));
    inputs.headline = QStringLiteral("Zaz-ment of focus!");
    inputs.message = state.isFinishedEarly() ? QStringLiteral("You finished early. Keep building that focus!")
                                             : QStringLiteral("One more reading round complete. Nicely done!");
    // A measured pace exists when the reader ended the round, in a test or early. When the time
    // ran out there is none, and the set pace is shown under its own label.
    const std::optional<double> measured = state.measuredPace();
    const qint64 shown = measured ? qint64(std::llround(*measured)) : qint64(state.arguments().pace);
    inputs.metricValue = QStringLiteral("%1 WPM").arg(shown);
    inputs.metricLabel = measured ? QStringLiteral("Your reading speed") : QStringLiteral("Reading pace");
    // The reward may arrive after the panel is first shown; the controller then emits changed and
    // the panel is rebuilt with it.
    if (state.rewardFeedback()) {
        inputs.rewardFeedback = state.rewardFeedback();
        inputs.statusText = state.rewardFeedback()->message();
    }
    if (m_video) {
        // Built once and reused, since render() detaches the view before dropping the old panel.
        if (!m_videoView)
            m_videoView = m_video->buildView();
        inputs.visual = m_videoView;
        // Later rebuilds, for example when the reward arrives, must not call play again.
        if (!m_videoStarted) {
            m_videoStarted = true;
            m_video->play();
        }
    }
    auto *back = new LessonResultAction(QStringLiteral("Back to lesson"), LessonIcons::arrowForward(Qt::white),
                                        [this]() -> QCoro::Task<> {
                                            closeWith(true);
                                            co_return;
                                        });
    back->setObjectName(QStringLiteral("perceptBackToLesson"));
    inputs.actions = {back};
    return new LessonViewport(new LessonResultPanel(std::move(inputs)), LessonViewport::kPanelWidth);
}

#include "moc_percept_reading_screen.cpp"
