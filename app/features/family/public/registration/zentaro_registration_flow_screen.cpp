/*
 * Runs a registration wizard whose data sits in a controller, while the widgets here mirror it.
 * Typing in a field calls the controller, its stateChanged signal runs render(), and render()
 * writes the state back into the fields, the header, the progress bar and the step pages. The back
 * button and Escape share back(), which asks the controller for the previous step or, on the first
 * one, the navigator to leave. The review step's signal leads to openWebForm(), which takes a
 * draft from the controller and pushes the web form. Separately from that state, an animation
 * moves the phase that paintEvent() turns into the background gradient.
 */
#include "features/family/public/registration/zentaro_registration_flow_screen.h"


#include "core/error_zone.h"
#include "features/family/public/registration/registration_lookup.h"
#include "features/family/public/registration/registration_step_views.h"
#include "features/family/public/registration/zentaro_application_web_view_screen.h"
#include "features/family/public/registration/zentaro_registration_flow_controller.h"
#include "platform/routing/navigator.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/family/family_colours.h"
#include "kit/shared/lesson/lesson_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// An upper limit for the card, which may be narrower in a small window.
constexpr int kCardWidth = 720;
// Applied as a fixed height, so moving between a short step and a long one does not resize the
// card.
constexpr int kContentHeight = 640;

// The accessible name carries the label because the line edit itself shows no caption to a screen
// reader.
QLineEdit *parentField(const QString &name, const QString &label, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    return field;
}

// There is no default case, so a compiler that checks enum switches can point out a step that was
// added without a label. The empty string after the switch covers a value outside the enum.
QString stepLabel(RegistrationFlowStep step)
{
    switch (step) {
    case RegistrationFlowStep::location:
        return QStringLiteral("Location");
    case RegistrationFlowStep::parent:
        return QStringLiteral("Parent");
    case RegistrationFlowStep::students:
        return QStringLiteral("Students");
    case RegistrationFlowStep::review:
        return QStringLiteral("Review");
    }
    return {};
}
} // namespace

// Delegates, so the set-up exists once and a caller can pass its own repository to the other
// constructor.
ZentaroRegistrationFlowScreen::ZentaroRegistrationFlowScreen(QWidget *parent)
    : ZentaroRegistrationFlowScreen(zentaroRegistrationRepository(), parent)
{
}

// The order matters here: the controller comes first because the field connections and the step
// pages take its pointer, the fields come before the parent step that receives them, and render()
// comes last because it touches nearly every widget made above it.
ZentaroRegistrationFlowScreen::ZentaroRegistrationFlowScreen(std::shared_ptr<ZentaroRegistrationRepository> repository,
                                                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZentaroRegistrationFlowScreen"));
    m_controller = new ZentaroRegistrationFlowController(std::move(repository), this);

    // An 18 s sweep of the gradient, forwards then backwards, while the screen lives.
    m_background = new QVariantAnimation(this);
    m_background->setStartValue(0.0);
    m_background->setEndValue(1.0);
    m_background->setDuration(18000);
    // The phase is stored before update(), which schedules a repaint, so paintEvent() finds the
    // new value.
    connect(m_background, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
    // A finished run flips its direction and starts again. A run that ended at 1.0 therefore goes
    // back from 1.0 to 0.0, and the colours do not jump at the turn.
    connect(m_background, &QVariantAnimation::finished, this, [this] {
        m_background->setDirection(m_background->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                           : QAbstractAnimation::Forward);
        m_background->start();
    });
    // Without a start the phase stays 0 and the gradient is painted in its first position.
    if (!ReducedMotion::enabled())
        m_background->start();

    // The fields are owned by the screen at first and handed to the step pages later. They are
    // kept as members so that render() can sync them whichever page is showing.
    m_name = parentField(QStringLiteral("parent_name"), QStringLiteral("Name"), this);
    m_surname = parentField(QStringLiteral("parent_surname"), QStringLiteral("Surname"), this);
    m_email = parentField(QStringLiteral("parent_email"), QStringLiteral("Email"), this);
    m_confirmEmail = parentField(QStringLiteral("parent_confirm_email"), QStringLiteral("Confirm email"), this);
    m_phone = parentField(QStringLiteral("parent_phone"), QStringLiteral("Phone number"), this);
    m_phone->setPlaceholderText(QStringLiteral("+27 82 000 0000"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_confirmEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    ZentaroRegistrationFlowController *controller = m_controller;
    // textEdited is emitted for the user's changes but not for setText(), so text that the program
    // puts into a field does not come back to the controller as a new edit.
    connect(m_name, &QLineEdit::textEdited, controller, &ZentaroRegistrationFlowController::updateParentName);
    connect(m_surname, &QLineEdit::textEdited, controller, &ZentaroRegistrationFlowController::updateParentSurname);
    connect(m_email, &QLineEdit::textEdited, controller, &ZentaroRegistrationFlowController::updateParentEmail);
    connect(m_confirmEmail, &QLineEdit::textEdited, controller, &ZentaroRegistrationFlowController::updateParentConfirmEmail);
    connect(m_phone, &QLineEdit::textEdited, controller, &ZentaroRegistrationFlowController::updateParentPhone);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout();
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("pageBack"));
    // The program's arrow in the title's white: the platform drew its arrow on a light square.
    m_back->setIcon(LessonIcons::arrowBack(Qt::white));
    m_back->setIconSize(QSize(24, 24));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, &ZentaroRegistrationFlowScreen::back);
    bar->addWidget(m_back);
    auto *title = new QLabel(QStringLiteral("Zentaro Registration"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: white;"));
    bar->addWidget(title, 1);
    layout->addLayout(bar);
    // Escape takes the same path as the button, so on the students step it goes back one step
    // instead of closing the whole flow.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ZentaroRegistrationFlowScreen::back);

    // The card, centred, scrolled as a whole when the window is smaller than it.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("registrationScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget within the viewport has to be transparent as well, or it would cover the
    // gradient that paintEvent() draws on the screen behind it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *centre = new QWidget(scroll);
    auto *centring = new QHBoxLayout(centre);
    auto *card = new QFrame(centre);
    card->setObjectName(QStringLiteral("registrationCard"));
    card->setMaximumWidth(kCardWidth);
    card->setAutoFillBackground(true);
    // The selector uses the object name set above, which keeps the rounded background off the
    // card's child widgets. Renaming the object without changing this text would lose the style.
    card->setStyleSheet(QStringLiteral("#registrationCard { background: palette(window); border-radius: 16px; }"));
    // The card has the stretch factor and the spacers have none, so it grows first, up to
    // kCardWidth, and the spacers share what is left. In a row of 1000 pixels, margins aside, that
    // leaves 140 on each side of a card of 720.
    centring->addStretch();
    centring->addWidget(card, 1);
    centring->addStretch();
    auto *content = new QVBoxLayout(card);
    auto *area = new QWidget(card);
    area->setObjectName(QStringLiteral("registrationContent"));
    area->setFixedHeight(kContentHeight);
    auto *column = new QVBoxLayout(area);
    m_stepHeader = new QLabel(area);
    m_stepHeader->setObjectName(QStringLiteral("stepHeader"));
    column->addWidget(m_stepHeader);
    m_stepProgress = new QProgressBar(area);
    m_stepProgress->setObjectName(QStringLiteral("stepProgress"));
    // The value is the step's position plus one, so the first step already shows a quarter and the
    // review step a full bar.
    m_stepProgress->setRange(0, 4);
    m_stepProgress->setTextVisible(false);
    m_stepProgress->setFixedHeight(6);
    column->addWidget(m_stepProgress);
    m_steps = new QStackedWidget(area);
    m_location = new LocationLookupStep(m_controller, m_steps);
    // The phone field is left out of this list because render() moves it between two pages.
    m_parent = new ParentDetailsStep(m_controller, {m_name, m_surname, m_email, m_confirmEmail}, m_steps);
    m_students = new StudentsStep(m_controller, m_steps);
    m_review = new ReviewStep(m_controller, m_steps);
    connect(m_review, &ReviewStep::openApplicationForm, this, &ZentaroRegistrationFlowScreen::openWebForm);
    // Pages are chosen by the numeric value of the step, so they must be added in the order of the
    // RegistrationFlowStep values.
    m_steps->addWidget(m_location);
    m_steps->addWidget(m_parent);
    m_steps->addWidget(m_students);
    m_steps->addWidget(m_review);
    column->addWidget(m_steps, 1);
    content->addWidget(area);
    setSeeThroughPage(scroll, centre);
    layout->addWidget(scroll, 1);

    connect(m_controller, &ZentaroRegistrationFlowController::stateChanged, this, &ZentaroRegistrationFlowScreen::render);
    // The first state causes no stateChanged here, so it is drawn by hand.
    render();
}

ZentaroRegistrationFlowScreen::~ZentaroRegistrationFlowScreen() = default;

// Draws the complete state each time instead of tracking what changed, so it can be called at any
// moment after construction.
void ZentaroRegistrationFlowScreen::render()
{
    const ZentaroRegistrationFlowState &state = m_controller->state();
    syncRegistrationField(m_name, state.parent.name);
    syncRegistrationField(m_surname, state.parent.surname);
    syncRegistrationField(m_email, state.parent.email);
    syncRegistrationField(m_confirmEmail, state.parent.confirmEmail);
    syncRegistrationField(m_phone, state.parent.phoneNumber);
    // One number drives the header, the bar and the page. A step with value 2 gives "Step 3 of 4",
    // a bar value of 3 and the page at index 2.
    const int position = int(state.step);
    m_stepHeader->setText(QStringLiteral("Step %1 of 4: %2")
                              .arg(position + 1)
                              .arg(stepLabel(state.step)));
    m_stepProgress->setValue(position + 1);
    // One phone field serves the location and the parent step.
    if (state.step == RegistrationFlowStep::location)
        m_location->adoptPhone(m_phone);
    else if (state.step == RegistrationFlowStep::parent)
        m_parent->adoptPhone(m_phone);
    // Hidden pages are rendered too, and the phone field is placed before that. The page is
    // switched afterwards, so it appears with its content already up to date.
    m_location->render(state);
    m_parent->render(state);
    m_students->render(state);
    m_review->render(state);
    m_steps->setCurrentIndex(position);
    m_back->setToolTip(state.step == RegistrationFlowStep::location ? QStringLiteral("Back") : QStringLiteral("Previous step"));
}

void ZentaroRegistrationFlowScreen::back()
{
    if (m_controller->state().step != RegistrationFlowStep::location) {
        m_controller->goBack();
        return;
    }
    // The screen can be shown without a navigator around it, and then back on the first step does
    // nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->maybePop();
}

void ZentaroRegistrationFlowScreen::openWebForm()
{
    // m_opening turns away a second request while a form is being opened or is still on show, so a
    // double click does not push two forms.
    if (m_opening || !m_controller->canOpenApplicationForm())
        return;
    const std::optional<RegistrationDraftModel> draft = m_controller->buildDraft();
    Navigator *navigator = Navigator::of(this);
    // A missing draft is reported to the user when there is a navigator to show the message.
    // m_opening has not been set yet, so the user can go back, correct the lookup and try again.
    if (!draft) {
        if (navigator)
            navigator->showSnackBar(QStringLiteral("Missing franchise link. Go back and retry."), std::chrono::seconds(4));
        return;
    }
    if (!navigator)
        return;
    // Set before the launch because the coroutine begins running as soon as it is called.
    m_opening = true;
    const QPointer<ZentaroRegistrationFlowScreen> self(this);
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame and outlast the suspension, whereas captures would disappear with the
    // lambda object when this function returns.
    auto open = [](QPointer<ZentaroRegistrationFlowScreen> screen, Navigator *host, RegistrationDraftModel form) -> QCoro::Task<> {
        // The wait lasts until the push completes, and this screen may be destroyed in the
        // meantime, which is why the guarded pointer is checked before the flag is reset.
        co_await host->push(new ZentaroApplicationWebViewScreen(std::move(form)));
        if (screen)
            screen->m_opening = false;
    };
    ErrorZone::launch(open(self, navigator, *draft), this);
}

void ZentaroRegistrationFlowScreen::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The gradient's axis turns from the top-left corner to the bottom-right one and back.
    const double t = m_phase;
    // With a width of 800 and a height of 600, phase 0 runs the axis from (0, 0) to (800, 600),
    // phase 0.5 from (400, 0) straight down to (400, 600), and phase 1 from (800, 0) to (0, 600).
    const QPointF start(width() * t, 0);
    const QPointF end(width() * (1 - t), height());
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, QColor::fromRgba(FamilyColour::registrationTop));
    gradient.setColorAt(0.5, QColor::fromRgba(FamilyColour::registrationMiddle));
    gradient.setColorAt(1, QColor::fromRgba(FamilyColour::registrationBottom));
    painter.fillRect(rect(), gradient);
}
