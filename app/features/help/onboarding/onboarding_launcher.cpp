/*
 * Runs the first opening of a dashboard as one chain of coroutines: a modal welcome, a bottom
 * sheet with a choice of tours, the chosen tour, and last a record that it was done. maybeStart
 * drives the chain and awaits the two windows, which turn button clicks into values for it. After
 * the record check and after either window it asks again whether the screen is still mounted,
 * because the dashboard can go away while a coroutine is suspended. A welcome that ends with no
 * answer stops the chain with nothing recorded.
 */
#include "features/help/onboarding/onboarding_launcher.h"

#include "core/async.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/onboarding/dashboard_tour_controller.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_look.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *onboardingText(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A dialog that its buttons close; Escape and the window's close box answer as "Skip" does, and a
// click outside it does nothing.
class WelcomeDialog : public QDialog
{
public:
    using QDialog::QDialog;
    QPointer<QPushButton> skip;

protected:
    void reject() override
    {
        // QDialog sends Escape and a close request here. Clicking the button instead of calling
        // the base class gives refusal a single path, so the awaited answer is filled in; without
        // a button the request is ignored.
        if (skip)
            skip->click();
    }
};

} // namespace

QCoro::Task<std::optional<bool>> OnboardingLauncher::showWelcomeDialog(QWidget *context)
{
    // A raw pointer could dangle after the await below; this one turns null when the widget is
    // destroyed, and the mount checks read it.
    QPointer<QWidget> screen = context;
    SharedResult<std::optional<bool>> answer;
    const KestrovaCopy copy = KestrovaCopy::of(context);
    QPointer<WelcomeDialog> dialog = new WelcomeDialog(context);
    dialog->setObjectName(QStringLiteral("onboarding-welcome"));
    dialog->setWindowTitle(copy.text(QStringLiteral("welcome.title")));
    dialog->setModal(true);
    // The program's dialog look: its sheet, words, buttons and scroll bar, not the platform's grey.
    ZoriLook::applyTo(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    QLabel *title = onboardingText(copy.text(QStringLiteral("welcome.title")), "onboarding-welcome-title", dialog);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *paragraphs = new QVBoxLayout(body);
    paragraphs->setSpacing(14);
    for (const char *paragraph : {"welcome.linked", "welcome.evolving", "welcome.games", "welcome.enrols", "welcome.tour"})
        paragraphs->addWidget(onboardingText(copy.text(QString::fromLatin1(paragraph)), "onboarding-welcome-paragraph", body));
    setSeeThroughPage(scroll, body);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *skip = new QPushButton(copy.text(QStringLiteral("welcome.skip")), dialog);
    skip->setObjectName(QStringLiteral("onboarding-skip"));
    skip->setFlat(true);
    dialog->skip = skip;
    auto *start = new QPushButton(copy.text(QStringLiteral("welcome.start")), dialog);
    start->setObjectName(QStringLiteral("onboarding-start"));
    start->setDefault(true);
    buttons->addWidget(skip);
    buttons->addWidget(start);
    column->addLayout(buttons);
    // The answer goes in before the dialog is queued for deletion, since the destroyed handler
    // completes the same answer with none. deleteLater is used because a child of the dialog is
    // still delivering the click.
    QObject::connect(skip, &QPushButton::clicked, dialog, [answer, dialog]() mutable {
        answer.complete(std::optional(false));
        dialog->hide();
        dialog->deleteLater();
    });
    QObject::connect(start, &QPushButton::clicked, dialog, [answer, dialog]() mutable {
        answer.complete(std::optional(true));
        dialog->hide();
        dialog->deleteLater();
    });
    // Ends the await when the dialog dies without a click, for instance together with its parent.
    // After a click this completes a second time, so the first value has to be the one that
    // stands.
    QObject::connect(dialog, &QObject::destroyed, dialog, [answer]() mutable { answer.complete(std::nullopt); });
    // Leaving the dashboard closes the welcome unanswered.
    if (Navigator *navigator = Navigator::of(context)) {
        // With the dialog as receiver the connection ends with it. A stack change that leaves the
        // screen mounted closes nothing.
        QObject::connect(navigator, &Navigator::stackChanged, dialog, [answer, dialog, screen]() mutable {
            if (CoachmarkRunner::isScreenMounted(screen))
                return;
            answer.complete(std::nullopt);
            dialog->hide();
            dialog->deleteLater();
        });
    }
    dialog->resize(520, 460);
    dialog->show();
    std::optional<bool> result = co_await answer;
    // The screen can go away between the click and this resumption; the answer is then dropped, so
    // the caller records nothing.
    if (!CoachmarkRunner::isScreenMounted(screen))
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<std::optional<YarlaMenuAction>> OnboardingLauncher::showYarlaIntro(QWidget *context)
{
    // Shared with the button handlers, which live as long as the sheet and not as long as this
    // coroutine. It stays empty unless a button is pressed.
    auto chosen = std::make_shared<std::optional<YarlaMenuAction>>();
    SharedResult<> closed;
    const KestrovaCopy copy = KestrovaCopy::of(context);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("onboarding-intro"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(10);
    QLabel *heading = onboardingText(copy.text(QStringLiteral("welcome.introHeading")), "onboarding-intro-heading", content);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addWidget(onboardingText(copy.text(QStringLiteral("welcome.introText")), "onboarding-intro-text", content));
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(context, content, QString());
    sheet->setHeightFraction(0.6, 0.4, 0.95);
    using A = YarlaMenuAction;
    const QList<std::pair<const char *, A>> menu{
        {"welcome.roster", A::roster},     {"welcome.students", A::students},
        {"welcome.studentDashboard", A::studentDashboard}, {"welcome.catchUp", A::catchup},
        {"welcome.evaluate", A::evaluate}, {"welcome.uploadStories", A::uploadStories},
    };
    QPointer<OverlaySheet> guard = sheet;
    for (const auto &[label, action] : menu) {
        auto *button = new QPushButton(copy.text(QString::fromLatin1(label)), content);
        button->setObjectName(QStringLiteral("onboarding-intro-button"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The choice is stored before the sheet is dismissed, because dismissal completes closed
        // and the coroutine then reads chosen.
        QObject::connect(button, &QPushButton::clicked, sheet, [chosen, guard, action = action] {
            *chosen = action;
            if (guard)
                guard->dismiss();
        });
        column->addWidget(button);
    }
    column->addStretch(1);
    QObject::connect(sheet, &OverlaySheet::dismissed, sheet, [closed]() mutable { closed.complete(); });
    if (Navigator *navigator = Navigator::of(context)) {
        QObject::connect(navigator, &Navigator::stackChanged, sheet, [guard, screen = QPointer<QWidget>(context)] {
            if (!CoachmarkRunner::isScreenMounted(screen) && guard)
                guard->dismiss();
        });
    }
    // Covers a sheet destroyed with its parent and never dismissed. qApp is the receiver because
    // the sheet itself is going away.
    QObject::connect(sheet, &QObject::destroyed, qApp, [closed]() mutable { closed.complete(); });
    co_await closed;
    co_return *chosen;
}

QCoro::Task<> OnboardingLauncher::maybeStart(QWidget *context, QString key, DashboardTourController *tourController,
                                             OnboardingService service)
{
    QPointer<QWidget> screen = context;
    if (key.isEmpty())
        co_return;
    if (co_await service.isCompleted(key))
        co_return;
    if (!CoachmarkRunner::isScreenMounted(screen))
        co_return;
    const std::optional<bool> start = co_await showWelcomeDialog(screen);
    // None and false part ways here: none returns, so the welcome can come up again next time,
    // while false skips the tour but still reaches markCompleted.
    if (!start || !CoachmarkRunner::isScreenMounted(screen))
        co_return;
    if (*start) {
        const std::optional<YarlaMenuAction> action = co_await showYarlaIntro(screen);
        if (!CoachmarkRunner::isScreenMounted(screen))
            co_return;
        // Closing the sheet without a choice leaves action empty: no tour runs, yet the welcome is
        // recorded as done.
        if (action && tourController)
            co_await tourController->runTour(screen, *action);
    }
    co_await service.markCompleted(key);
}
