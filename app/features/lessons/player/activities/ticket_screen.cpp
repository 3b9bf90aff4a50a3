/*
 * Shows the ticket ride by rebuilding its whole view each time TicketScreenController signals a
 * change; the controller holds the ride's state, and this widget keeps just what must outlive a
 * rebuild. Input goes back through controller calls, while the controller reaches feedback,
 * messages and the settings dialog through hooks set in the constructor. The ride is loaded after
 * the first show, once the route's arguments can be read. The answer panel is the exception to
 * rebuilding: it is carried over while the same ticket awaits its answer. Leaving closes the
 * controller and pops the route with its result.
 */
#include "features/lessons/player/activities/ticket_screen.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/activities/ticket_screen_controller.h"
#include "features/lessons/player/activities/ticket_settings_dialog.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_flash_panel.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/ticket_train_views.h"
#include "kit/ui/reduced_motion.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Fixed picture height in pixels; the width follows from the image's proportions.
constexpr int kTicketBoxHeight = 180;
constexpr int kTicketPopMs = 150;

// Returned without a parent, so the caller must put it in a layout or view that takes ownership.
// `context` serves only the font lookup. Plain text keeps characters such as "<" from being read
// as markup.
QLabel *ticketTextLabel(const QString &text, double size, QFont::Weight weight, const QWidget *context)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(LessonFonts::font(LessonLook::textFamily(), size, weight, context));
    return label;
}

} // namespace

TicketPicture::TicketPicture(const QString &path, QWidget *parent) : QWidget(parent), m_path(path)
{
    // An asset that cannot be loaded leaves a null image: the widget still takes up its box but
    // paints nothing, and the ride goes on.
    try {
        m_image = QImage::fromData(AssetManifestCache::loadAsset(path));
    } catch (const AppException &) {
        m_image = QImage();
    }
    // A 300 by 200 image becomes 300 * 180 / 200 = 270 wide. Without a usable image the box is
    // square, which also avoids dividing by a zero height, and a very narrow image still gets one
    // pixel.
    const int width = m_image.isNull() || m_image.height() == 0 ? kTicketBoxHeight
                                                                : qMax(1, m_image.width() * kTicketBoxHeight / m_image.height());
    setFixedSize(width, kTicketBoxHeight);
}

void TicketPicture::setScale(double scale)
{
    // Only the painting changes. The widget's fixed size stays, so the layout does not shift while
    // the ticket pops.
    m_scale = scale;
    update();
}

void TicketPicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre before scaling, and the image is drawn around it, so it grows
    // and shrinks about its middle rather than its top left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    painter.drawImage(QRectF(-width() / 2.0, -height() / 2.0, width(), height()), m_image);
}

TicketScreen::TicketScreen(QWidget *parent) : TicketScreen(TimerFactory::system(), parent) {}

TicketScreen::TicketScreen(TimerFactory &timers, QWidget *parent)
    : QWidget(parent), m_controller(new TicketScreenController(timers, this)), m_pop(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("TicketScreen"));
    LessonFonts::ensureRegistered();
    setFont(LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_pop->setDuration(kTicketPopMs);
    m_pop->setStartValue(0.8);
    m_pop->setEndValue(1.2);
    m_pop->setEasingCurve(QEasingCurve::OutElastic);
    // The scale is also kept in a member because a render in the middle of the animation replaces
    // the picture, and the new one has to take over the current size.
    connect(m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_popScale = value.toDouble();
        if (m_picture)
            m_picture->setScale(m_popScale);
    });

    // The hooks capture this screen and are in place before the signals are connected, so the
    // controller can ask for UI from the first change on.
    TicketScreenController::Hooks hooks;
    hooks.showFeedback = [this](bool afrikaans, bool correct, bool last, QString expected, QString answer) {
        return showLessonWordFeedback(this, afrikaans, correct, last, std::move(expected), std::move(answer));
    };
    hooks.showSnackBar = [this](const QString &message) {
        // Without a navigator around this widget the message is dropped.
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message, std::chrono::seconds(4));
    };
    hooks.showSettings = [this](TicketScreenController::Settings initial, bool rideComplete) {
        return askSettings(std::move(initial), rideComplete);
    };
    m_controller->setHooks(std::move(hooks));
    connect(m_controller, &TicketScreenController::changed, this, &TicketScreen::render);
    connect(m_controller, &TicketScreenController::ticketShown, this, &TicketScreen::popTicket);
    // The system back action takes the same path as the back buttons, so it also closes the
    // controller and hands over the result.
    Navigator::setBackHandler(this, [this] { backToLesson(); });
    render();
}

// The controller is a child object and is destroyed later, by the base class; closing it here
// happens while the members its hooks use still exist. After backToLesson() this is a second
// close(), which the controller has to accept.
TicketScreen::~TicketScreen() { m_controller->close(); }

void TicketScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears; the ride must be loaded on the first
    // one only.
    if (m_shown)
        return;
    m_shown = true;
    // The route entry is in place once the first frame is out.
    QTimer::singleShot(0, this, [this] {
        const Navigator *navigator = Navigator::of(this);
        ErrorZone::launch(m_controller->initFromArgs(navigator ? navigator->settingsOf(this).arguments : QVariant()), this);
    });
}

void TicketScreen::backToLesson()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Read before close(), while the controller still holds the ride. After an error the route is
    // popped with an empty result instead.
    const QVariant result = m_controller->errorText() ? QVariant() : QVariant(m_controller->routeResult());
    Navigator *navigator = Navigator::of(this);
    m_controller->close();
    if (navigator)
        navigator->pop(result);
}

TicketSettingsDialog *TicketScreen::settingsDialog() const { return m_settingsDialog; }

void TicketScreen::openSettings() { ErrorZone::launch(m_controller->openSettings(), this); }

QCoro::Task<std::optional<TicketScreenController::Settings>> TicketScreen::askSettings(TicketScreenController::Settings initial,
                                                                                      bool rideComplete)
{
    // The dialog can stay open for long, and the screen may be destroyed before the await returns.
    QPointer<TicketScreen> self(this);
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_settingsDialog = new TicketSettingsDialog(std::move(initial), rideComplete, this);
    const TicketSettingsDialog::Outcome outcome = co_await TicketSettingsDialog::run(m_settingsDialog);
    if (!self)
        co_return std::nullopt;
    // Key presses go to the focused widget, so the start card needs the focus back for Enter to
    // start the ride again.
    if (m_controller->notStarted() && m_startCard)
        m_startCard->setFocus(Qt::OtherFocusReason);
    // Closing the dialog in another way than saving gives nullopt, so edited settings are not
    // passed on.
    if (outcome.saved == true)
        co_return outcome.settings;
    co_return std::nullopt;
}

// Looked up anew on each call because every render replaces the view; the pointer must not be kept
// across renders.
QToolButton *TicketScreen::settingsButton() const
{
    return m_view ? m_view->findChild<QToolButton *>(QStringLiteral("ticketSettings")) : nullptr;
}

void TicketScreen::popTicket()
{
    // Starting an animation that is already running does nothing in Qt, so it is stopped first to
    // make a new ticket pop from the beginning.
    m_pop->stop();
    // With reduced motion the ticket is set straight to its natural size, and the stored scale
    // with it.
    if (ReducedMotion::enabled()) {
        m_popScale = 1.0;
        if (m_picture)
            m_picture->setScale(1.0);
        return;
    }
    m_pop->start();
}

QWidget *TicketScreen::withAppBar(QWidget *body, bool settings)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Left empty when settings are not wanted or the controller does not allow them; the bar is
    // then given no action to run.
    std::function<void()> settingsAction;
    if (settings && m_controller->canOpenSettings())
        settingsAction = [this] { openSettings(); };
    auto *bar = ticketAppBar([this] { backToLesson(); }, settingsAction, m_controller->afrikaans());
    // A plain widget does not paint its palette's window colour by itself; without this the ink
    // background would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, LessonLook::ink());
    bar->setPalette(palette);
    layout->addWidget(bar);
    layout->addWidget(body, 1);
    return page;
}

void TicketScreen::render()
{
    const TicketScreenController &c = *m_controller;
    // The panel survives only while the same ticket of the same round awaits its answer, so a
    // change during typing does not wipe the field. The index alone would not do: ticket 0 of a
    // new round must get a fresh panel although the old one was also for index 0.
    const bool keepPanel = c.errorText() == std::nullopt && c.awaitingAnswer() && !c.roundComplete() && m_answerPanel
                           && m_panelRound == c.roundSerial() && m_panelIndex == c.ticketIndex();
    // Detached before the old view goes, since deleting a parent deletes its children. This also
    // hides the panel, hence the show() near the end.
    if (keepPanel)
        m_answerPanel->setParent(nullptr);
    else if (m_answerPanel)
        m_answerPanel->deleteLater();
    if (!keepPanel)
        m_answerPanel = nullptr;
    // Deleted later, not at once: a render can be set off by a widget inside this very view, such
    // as the play button, whose handler is still running.
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    // These point into the view just given up. They are cleared so that the code below,
    // popTicket() and eventFilter() meet either null or a widget of the new view.
    m_play = nullptr;
    m_startCard = nullptr;
    m_picture = nullptr;
    m_complete = nullptr;
    m_status = nullptr;
    m_message = nullptr;

    QWidget *view = nullptr;
    // The order of the cases matters: an error wins over everything else, and an empty ride is
    // handled before completion or play, which both rely on tickets being there.
    if (c.errorText()) {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        m_message = ticketTextLabel(*c.errorText(), 17, QFont::Bold, this);
        layout->addWidget(m_message, 1, Qt::AlignCenter);
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QWidget;
        auto *barLayout = new QHBoxLayout(bar);
        auto *back = new QToolButton(bar);
        back->setIcon(LessonIcons::arrowBack(LessonLook::ink()));
        back->setAccessibleName(c.afrikaans() ? QStringLiteral("Terug") : QStringLiteral("Back"));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, &TicketScreen::backToLesson);
        barLayout->addWidget(back);
        barLayout->addStretch(1);
        pageLayout->addWidget(bar);
        pageLayout->addWidget(body, 1);
        view = page;
    } else if (c.rideItems().isEmpty()) {
        QWidget *inner;
        if (c.rideUnavailable()) {
            m_message = ticketTextLabel(c.afrikaans() ? QStringLiteral("Geen kaartjies om hier mee te ry nie. Gaan terug na die les.")
                                                      : QStringLiteral("No tickets to ride here. Go back to the lesson."),
                                        17, QFont::Bold, this);
            // Dark ink: the message sits on the pale sky of the train picture.
            m_message->setStyleSheet(QStringLiteral("color: %1;").arg(LessonLook::ink().name()));
            inner = m_message;
        } else {
            auto *indicator = new QProgressBar;
            // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage, for
            // the time before tickets arrive.
            indicator->setRange(0, 0);
            indicator->setTextVisible(false);
            indicator->setFixedSize(160, 8);
            inner = indicator;
        }
        view = withAppBar(ticketStage(inner, false, c.completedRides()), true);
    } else if (c.roundComplete()) {
        const std::optional<SectionRewardFeedback> feedback = c.rewardFeedback();
        // Keeping on riding is awaited through the returned task, while the settings and back
        // callbacks finish at once; openSettings() launches its own task.
        m_complete = new TicketRideComplete(
            feedback ? std::optional<QString>(feedback->message()) : std::nullopt, feedback,
            c.redoRound() || c.practiceRide(), c.rightCount(), int(c.rideItems().size()),
            [this]() -> QCoro::Task<> { return m_controller->keepRiding(); },
            [this]() -> QCoro::Task<> {
                openSettings();
                co_return;
            },
            [this]() -> QCoro::Task<> {
                backToLesson();
                co_return;
            },
            c.afrikaans());
        // The stage is new on each render, so it is built with the count shown last and then told
        // the current one. Going from 2 to 3 rides, it starts at 2 and receives 3 as a change.
        TicketTrainStage *stage = ticketStage(m_complete, true, m_shownRides);
        stage->setCompletedRides(c.completedRides());
        view = withAppBar(stage, true);
    } else {
        TicketTrainStage *stage = ticketStage(buildRideView(), false, m_shownRides);
        stage->setCompletedRides(c.completedRides());
        view = withAppBar(stage, true);
    }
    // Updated after the stage is built; set earlier, the old and new counts would be equal and the
    // step lost.
    m_shownRides = c.completedRides();
    m_view = view;
    m_layout->addWidget(view);
    view->show();
    if (keepPanel)
        m_answerPanel->show();
    // Focus is given once the new view is shown, because the rebuild took away the widget that had
    // it. The start card comes first; otherwise the answer field is ready for typing.
    if (m_startCard)
        m_startCard->setFocus(Qt::OtherFocusReason);
    else if (m_answerPanel && m_answerPanel->field())
        m_answerPanel->field()->setFocus(Qt::OtherFocusReason);
}

// Builds the middle of the page for one of three phases: the start card, the answer panel, or the
// flash panel while a ticket is shown or about to be. Widgets get their parent through the layout.
QWidget *TicketScreen::buildRideView()
{
    const TicketScreenController &c = *m_controller;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const int count = int(c.rideItems().size());
    if (!c.notStarted())
        layout->addWidget(
            new TicketAdventureHeader(c.ticketIndex() + 1, count, c.rightCount(), c.awaitingAnswer(), c.afrikaans()));

    if (c.notStarted()) {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("ticketStartCard"));
        card->setFocusPolicy(Qt::StrongFocus);
        card->setAccessibleName(c.afrikaans() ? QStringLiteral("Kaartjie begin") : QStringLiteral("Ticket start"));
        card->setStyleSheet(QStringLiteral("#ticketStartCard { background: white; border-radius: 18px; }"));
        // A QFrame has no key handling of its own for Enter, so eventFilter() catches the key on
        // the card's behalf.
        card->installEventFilter(this);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(20, 20, 20, 20);
        cardLayout->setSpacing(14);
        cardLayout->addWidget(ticketTextLabel(c.afrikaans() ? QStringLiteral("Druk Speel (of Enter) om te begin")
                                                                     : QStringLiteral("Press Play (or Enter) to begin"),
                                                       17, QFont::Bold, this));
        m_play = new QPushButton(LessonIcons::play(Qt::white), c.afrikaans() ? QStringLiteral("Speel") : QStringLiteral("Play"));
        m_play->setObjectName(QStringLiteral("ticket-play"));
        // Keeps the keyboard focus on the card, where Enter is caught, even after the button is
        // clicked.
        m_play->setFocusPolicy(Qt::NoFocus);
        connect(m_play, &QPushButton::clicked, this, [this] { m_controller->beginRide(); });
        cardLayout->addWidget(m_play, 0, Qt::AlignCenter);
        m_startCard = card;
        layout->addWidget(card);
    } else if (c.awaitingAnswer()) {
        // Still set when render() carried the old panel over; it is then just placed in the new
        // layout with its text intact.
        if (!m_answerPanel) {
            LessonAnswerPanel::Options options;
            options.letterCount = 1;
            options.prompt = c.afrikaans() ? QStringLiteral("Tik jou kaartjieletter") : QStringLiteral("Type your ticket letter");
            options.submitLabel = c.afrikaans() ? QStringLiteral("Kontroleer antwoord") : QStringLiteral("Check answer");
            options.afrikaans = c.afrikaans();
            options.autoSubmit = true;
            options.onChanged = [this](const QString &text) { m_controller->setTypedText(text); };
            options.onSubmit = [this]() { return m_controller->handleInputSubmit(); };
            m_answerPanel = new LessonAnswerPanel(std::move(options));
            // Remembers which ticket the panel belongs to, for the comparison at the start of
            // render().
            m_panelRound = c.roundSerial();
            m_panelIndex = c.ticketIndex();
        }
        layout->addWidget(m_answerPanel);
    } else {
        QWidget *custom = nullptr;
        // The index is checked before the lookup because it may stand past the last ticket, and
        // at() requires a valid position.
        if (c.flashVisible() && c.ticketIndex() < count) {
            m_picture = new TicketPicture(c.rideItems().at(c.ticketIndex()));
            // Takes the scale of a pop in progress, so the picture does not jump when a render
            // replaces it.
            m_picture->setScale(ReducedMotion::enabled() ? 1.0 : m_popScale);
            custom = m_picture;
        }
        layout->addWidget(new LessonFlashPanel(c.flashVisible(), QString(), custom));
    }

    m_status = ticketTextLabel((c.afrikaans() ? QStringLiteral("Rit %1 • Groep %2 • %3 ms") : QStringLiteral("Ride %1 • Group %2 • %3 ms"))
                                   .arg(c.rideNumber())
                                   .arg(c.group())
                                   .arg(c.flashDuration()),
                               14, QFont::DemiBold, this);
    m_status->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(m_status);
    return content;
}

bool TicketScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Return and the keypad's Enter are separate keys in Qt, so both are tested. After a render
    // without a start card m_startCard is null and no widget matches.
    if (watched == m_startCard && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_controller->beginRide();
            // Marks the key as handled, so the same press does not travel on to other widgets.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_ticket_screen.cpp"
