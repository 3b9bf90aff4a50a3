/*
 * Moves a device between a parent's account and a child's Kid Mode, with the dialogs, overlay and
 * failure messages on the way. Both directions are coroutines that take a guard on the navigator,
 * ask their questions, show the overlay and then change the session. Widgets can disappear during
 * a wait, so they are held in QPointers and tested again afterwards. The page stack is replaced
 * only after the session change has succeeded, so a cancelled or failed attempt leaves the current
 * pages in place. KidModeActions sits in front and sends calls either to these coroutines or to
 * replacements.
 */
#include "features/family/kid_mode/kid_mode_actions.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/client/family_records.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "kit/family/family_copy.h"
#include "features/family/kid_mode/shared_phone_session.h"
#include "kit/zori/zori_icons.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/reduced_motion.h"
#include "kit/family/family_colours.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One flag for each direction: a running start refuses a second start but does not block a return.
const char *const kStartGuard = "kestrovaKidModeStarting";
const char *const kReturnGuard = "kestrovaKidModeReturning";

// A flag on the navigator itself: it goes with the navigator, and is cleared on every way out.
class NavigatorGuard
{
public:
    // If a start is requested twice, the first guard finds the property unset and takes it; the
    // second reads true, stays untaken, and its coroutine returns before opening a dialog. `name`
    // is kept as a bare pointer, so it must outlive the guard, as the two constants above do.
    NavigatorGuard(Navigator *navigator, const char *name) : m_navigator(navigator), m_name(name)
    {
        m_taken = navigator && !navigator->property(name).toBool();
        if (m_taken)
            navigator->setProperty(name, true);
    }
    ~NavigatorGuard()
    {
        // Only the guard that set the flag clears it; otherwise a refused second start would free
        // the flag while the first is still waiting. An invalid QVariant removes the dynamic
        // property, which then reads as false.
        if (m_taken && m_navigator)
            m_navigator->setProperty(m_name, QVariant());
    }
    NavigatorGuard(const NavigatorGuard &) = delete;
    NavigatorGuard &operator=(const NavigatorGuard &) = delete;

    bool taken() const { return m_taken; }

private:
    QPointer<Navigator> m_navigator;
    const char *m_name;
    bool m_taken = false;
};

Navigator *navigatorOf(QWidget *context)
{
    if (auto *navigator = qobject_cast<Navigator *>(context))
        return navigator;
    return Navigator::of(context);
}

void showMessage(const QPointer<Navigator> &navigator, const QString &message)
{
    if (navigator)
        navigator->showSnackBar(message);
}

// Turns a dialog into an awaitable result code without a nested event loop: open() returns at once
// and the coroutine resumes when the result is completed. A dialog destroyed before it finishes,
// for instance with its parent window, counts as rejected, so the coroutine is not left waiting.
// Callers must test their own pointer afterwards.
QCoro::Task<int> awaitDialog(QDialog *dialog)
{
    SharedResult<int> result;
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.complete(code); });
    QObject::connect(dialog, &QObject::destroyed, [result]() mutable { result.complete(int(QDialog::Rejected)); });
    dialog->open();
    co_return co_await result;
}

QLabel *dialogText(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    // Keeps characters such as < in a text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        label->setFont(font);
    }
    return label;
}

const QString kEnterFailed = QStringLiteral("Could not safely enter Kid Mode. Connect and try again.");
// Rethrows the stored exception to choose its text by type. The pointer must not be null, which
// std::rethrow_exception does not allow; startSharedPhone calls this only when a failure was kept.
QString enterFailureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const KidModeSessionChanged &changed) {
        return changed.text();
    } catch (const SessionChangedError &) {
        return SharedPhoneSession::kAccountChangedRetryMessage;
    } catch (const FamilyRequestException &error) {
        return error.message();
    } catch (...) {
        return kEnterFailed;
    }
}

const QString kSignInAgain = QStringLiteral("Sign in again to return to your parent account.");

// Returns a reference to a function-local static, so setForTesting can assign to the same object
// that the entry methods read. It starts empty, which selects the real action.
KidModeActions::Start &startOverride()
{
    static KidModeActions::Start start;
    return start;
}

KidModeActions::Exit &exitOverride()
{
    static KidModeActions::Exit exit;
    return exit;
}

} // namespace

// Shows the choice over the launch scene and waits for it. Cancel, a click outside the card,
// Escape and the destruction of the dialog all give nothing. Callers must test for a value before
// reading it, because false is a real answer.
QCoro::Task<std::optional<bool>> kidModeProtectionDialog(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    const bool afrikaans = FamilyCopy::of(context).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return afrikaans ? QString::fromUtf8(other) : QString::fromUtf8(english);
    };
    QPointer<QDialog> dialog = new QDialog(window, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("kidModeProtectionDialog"));
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is a window of its own, so the parent's origin is mapped to screen coordinates to
    // cover it exactly.
    if (window)
        dialog->setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    else
        dialog->resize(480, 760);

    // The card, at most 420 wide, below the resting rocket.
    auto *holder = new QWidget;
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(16, 0, 16, 16);
    auto *card = new QFrame(holder);
    card->setObjectName(QStringLiteral("protectionCard"));
    card->setMaximumWidth(420);
    card->setAutoFillBackground(true);
    // The scene behind is navy and hands its palette down: the card is a light sheet of its own.
    QPalette sheet = card->palette();
    sheet.setColor(QPalette::Window, Qt::white);
    sheet.setColor(QPalette::WindowText, QColor::fromRgba(FamilyColour::kidModeText));
    sheet.setColor(QPalette::Button, QColor::fromRgba(FamilyColour::kidModeButton));
    sheet.setColor(QPalette::ButtonText, QColor::fromRgba(FamilyColour::kidModeText));
    card->setPalette(sheet);
    card->setFrameShape(QFrame::StyledPanel);
    // Clicks on the card never count as clicks outside it.
    card->setAttribute(Qt::WA_NoMousePropagation);
    holderRow->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *column = new QVBoxLayout(card);
    column->addWidget(dialogText(text("Play as kid", "Speel as kind"), card, true));
    column->addWidget(dialogText(text("Your child plays in their own space. Your parent account stays signed in.",
                                      "Jou kind speel in hul eie ruimte. Jou ouerrekening bly aangemeld."),
                                 card));
    auto *withPin = new QPushButton(zoriIcon(QStringLiteral("lock")), text("Use a parent PIN", "Gebruik ’n ouer-PIN"), card);
    withPin->setObjectName(QStringLiteral("useParentPinButton"));
    withPin->setDefault(true);
    column->addWidget(withPin);
    column->addWidget(dialogText(text("Use your parent PIN to come back. This keeps parent controls protected.",
                                      "Gebruik jou ouer-PIN om terug te kom. Dit hou ouerkontroles beskerm."),
                                 card));
    column->addWidget(dialogText(text("Come back with one tap. Anyone holding this phone can return to Parent Mode.",
                                      "Kom terug met een tik. Enigiemand wat hierdie foon hou, kan na Ouermodus terugkeer."),
                                 card));
    auto *withoutPin = new QPushButton(zoriIcon(QStringLiteral("lock_open")),
                                       text("Enter without a PIN", "Gaan in sonder ’n PIN"), card);
    withoutPin->setObjectName(QStringLiteral("enterWithoutPinButton"));
    column->addWidget(withoutPin);
    auto *cancel = new QPushButton(text("Cancel", "Kanselleer"), card);
    cancel->setFlat(true);
    column->addWidget(cancel, 0, Qt::AlignRight);

    const bool reduced = ReducedMotion::enabled();
    auto *scene = new KidRocketLaunch(QString(), std::nullopt, nullptr, reduced, false, holder, dialog);
    auto *fill = new QVBoxLayout(dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scene);
    fadeInPage(card, reduced ? std::chrono::milliseconds(0) : std::chrono::milliseconds(120));

    // Shared by the button handlers and this coroutine, so the answer can be read even if the
    // dialog has gone. The handlers write it before accept(), because accept() completes the wait
    // below.
    const auto answer = std::make_shared<std::optional<bool>>();
    QObject::connect(withPin, &QPushButton::clicked, dialog, [answer, d = dialog.data()] {
        *answer = true;
        d->accept();
    });
    QObject::connect(withoutPin, &QPushButton::clicked, dialog, [answer, d = dialog.data()] {
        *answer = false;
        d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(scene, &KidRocketLaunch::outsideClicked, dialog, &QDialog::reject);
    const int code = co_await awaitDialog(dialog);
    // Closing only hides the dialog, so it is deleted here unless something else has already done
    // so.
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

// Asks for a PIN to store (`setup`) or to unlock with. Only its form is checked here: six digits,
// and in set-up two equal entries. Whether it is the right PIN is left to the operation that
// receives it.
QCoro::Task<std::optional<QString>> parentPinDialog(QWidget *context, bool setup)
{
    QWidget *window = context ? context->window() : nullptr;
    const bool afrikaans = FamilyCopy::of(context).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return afrikaans ? QString::fromUtf8(other) : QString::fromUtf8(english);
    };
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("parentPinDialog"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(setup ? text("Set your parent PIN", "Stel jou ouer-PIN") : text("Back to Parent Mode", "Terug na Ouermodus"));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(dialogText(dialog->windowTitle(), dialog, true));
    column->addWidget(dialogText(
        setup ? text("Choose six digits your child does not know. You will use this PIN to return from Kid Mode.",
                     "Kies ses syfers wat jou kind nie ken nie. Jy sal hierdie PIN gebruik om uit Kindermodus terug te keer.")
              : text("Enter your six-digit parent PIN. Your child can keep playing if you cancel.",
                     "Voer jou sessyfer-ouer-PIN in. Jou kind kan aanhou speel as jy kanselleer."),
        dialog));

    // Appends to the column at the point of the call, so the order of the calls is the order on
    // screen: the PIN, the error line, then the confirmation.
    const auto pinField = [&](const QString &label, const QString &name) {
        column->addWidget(dialogText(label, dialog));
        auto *field = new QLineEdit(dialog);
        field->setObjectName(name);
        field->setAccessibleName(label);
        field->setPlaceholderText(label);
        field->setEchoMode(QLineEdit::Password);
        field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
        field->setMaxLength(6);
        // Keeps out anything but digits while typing, yet lets a short entry such as 123 stand;
        // the full length is tested when the button is pressed.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                   | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
        column->addWidget(field);
        return field;
    };
    QLineEdit *pin = pinField(text("Parent PIN", "Ouer-PIN"), QStringLiteral("parentPinField"));
    auto *error = dialogText(QString(), dialog);
    error->setObjectName(QStringLiteral("parentPinError"));
    QPalette red = error->palette();
    red.setColor(QPalette::WindowText, QColor::fromRgba(FamilyColour::kidModeError));
    error->setPalette(red);
    error->hide();
    column->addWidget(error);
    QLineEdit *confirm = setup ? pinField(text("Confirm PIN", "Bevestig PIN"), QStringLiteral("confirmPinField")) : nullptr;
    column->addWidget(dialogText(text("Connect to unlock. If you forget your PIN, sign out of Kid Mode and sign in as the "
                                      "parent again.",
                                      "Koppel om oop te sluit. As jy jou PIN vergeet, meld af uit Kindermodus en meld weer "
                                      "as die ouer aan."),
                                 dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(text("Cancel", "Kanselleer"), dialog);
    // With autoDefault on, Cancel would take over the Enter key while it has the focus. Off, Enter
    // keeps pressing the accept button.
    cancel->setAutoDefault(false);
    // The doubled ampersand shows as a single one on the button, where one alone would mark a
    // shortcut. The accessible name is not parsed that way.
    auto *accept = new QPushButton(setup ? text("Save && play", "Stoor && speel") : text("Unlock", "Sluit oop"), dialog);
    accept->setObjectName(QStringLiteral("confirmPinButton"));
    accept->setAccessibleName(setup ? text("Save & play", "Stoor & speel") : text("Unlock", "Sluit oop"));
    accept->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    column->addLayout(buttons);
    // Wrapped explanations set no width of their own: without one the dialog opens too narrow and
    // too short to show them whole.
    dialog->setMinimumWidth(440);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    const QString mismatch = setup ? text("Enter matching six-digit PINs.", "Voer ooreenstemmende sessyfer-PIN’s in.")
                                   : text("Enter six digits.", "Voer ses syfers in.");
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, [d = dialog.data(), pin, confirm, error, mismatch] {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        // A failed check leaves the dialog open with the entries in place: 12345 fails the length
        // test, and 123456 with 123465 fails the comparison. Without set-up there is no second
        // field and the first test decides alone.
        const bool good = sixDigits.match(pin->text()).hasMatch() && (!confirm || confirm->text() == pin->text());
        if (!good) {
            error->setText(mismatch);
            error->show();
            return;
        }
        d->accept();
    });
    const int code = co_await awaitDialog(dialog);
    // The fields are children of the dialog, so `pin` and `confirm` dangle once it is destroyed.
    // This test has to come before they are read.
    if (!dialog)
        co_return std::nullopt;
    const std::optional<QString> answer = code == QDialog::Accepted ? std::optional<QString>(pin->text()) : std::nullopt;
    // The digits do not stay in the fields; the fields go a second later.
    pin->clear();
    if (confirm)
        confirm->clear();
    QTimer::singleShot(1000, dialog.data(), &QObject::deleteLater);
    co_return answer;
}

// The parameters are taken by value because the coroutine outlives the call that started it. A PIN
// set-up and a second entry follow only when the first entry ends with PARENT_PIN_REQUIRED and the
// parent chose a PIN; without that choice the same code is reported as a failure.
QCoro::Task<> startSharedPhone(QWidget *context, QString familyId, QString playerId,
                               std::optional<ChildLearningIntent> intent, QString name)
{
    const QPointer<QWidget> caller(context);
    const QPointer<Navigator> navigator(navigatorOf(context));
    // Lives in the coroutine frame, so it holds the flag through the waits below until the
    // coroutine ends.
    const NavigatorGuard guard(navigator, kStartGuard);
    if (!guard.taken())
        co_return;
    const bool reduced = ReducedMotion::enabled();
    // Remembered before the first question: if the session scope changes while a dialog is open,
    // the answer belongs to another session and the start ends without a message.
    const int revision = SessionScopeChanges::revision();

    const std::optional<bool> usePin = co_await kidModeProtectionDialog(context);
    // `!usePin` means cancelled; an answer of false, to enter without a PIN, goes on.
    if (!usePin || !caller || !navigator || SessionScopeChanges::revision() != revision)
        co_return;

    std::shared_ptr<KidLaunchOverlay> overlay = KidLaunchOverlay::show(navigator, name, reduced);
    // co_await is not allowed inside a catch block and the PIN dialog must be awaited, so the
    // handlers only record the outcome and the code after them acts on it.
    std::exception_ptr failure;
    bool pinSetup = false;
    try {
        KidModeEntryOptions options;
        options.useParentPin = *usePin;
        co_await SharedPhoneSession::enter(familyId, playerId, std::move(options));
    } catch (const FamilyRequestException &error) {
        // Only a parent who chose a PIN is asked to set one.
        if (error.code() == QStringLiteral("PARENT_PIN_REQUIRED") && *usePin)
            pinSetup = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (pinSetup) {
        overlay->close();
        if (!caller)
            co_return;
        const std::optional<QString> pin = co_await parentPinDialog(caller, true);
        if (!pin || !caller || !navigator || SessionScopeChanges::revision() != revision)
            co_return;
        overlay = KidLaunchOverlay::show(navigator, name, reduced);
        // Any failure here ends the start; even another PARENT_PIN_REQUIRED does not open the
        // dialog again.
        try {
            KidModeEntryOptions options;
            options.pin = *pin;
            options.useParentPin = true;
            co_await SharedPhoneSession::enter(familyId, playerId, std::move(options));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        overlay->close();
        if (caller)
            showMessage(navigator, enterFailureMessage(failure));
        co_return;
    }

    if (!navigator) {
        overlay->close();
        co_return;
    }
    auto *home = new PlayerModeScreen(intent);
    navigator->replaceAll(home);
    fadeInPage(home, reduced ? std::chrono::milliseconds(0) : std::chrono::milliseconds(400), true);
    overlay->complete();
}

// Settles the PIN question before showing the overlay, so a cancelled PIN leaves the child's page
// as it was. Once `unlock` has succeeded the caller is no longer tested: the session has been
// handed back, and the remaining steps need only the stored record, the manager and the navigator.
QCoro::Task<> exitSharedPhone(QWidget *context, KidModeUnlock unlock)
{
    const QPointer<QWidget> caller(context);
    const QPointer<Navigator> navigator(navigatorOf(context));
    const NavigatorGuard guard(navigator, kReturnGuard);
    if (!guard.taken())
        co_return;
    const bool reduced = ReducedMotion::enabled();
    if (!unlock)
        unlock = [](std::optional<QString> pin) { return SharedPhoneSession::unlock(std::move(pin)); };

    // Stays null until the PIN step is over, so each handler tests it before closing it.
    std::shared_ptr<KidLaunchOverlay> overlay;
    try {
        const bool needsPin = co_await SharedPhoneSession::requiresParentPin();
        if (!caller)
            co_return;
        std::optional<QString> pin;
        if (needsPin) {
            pin = co_await parentPinDialog(caller, false);
            if (!pin || !navigator)
                co_return;
        }
        overlay = KidLaunchOverlay::show(navigator, QStringLiteral("your parent account"), reduced, true);
        co_await unlock(pin);
        // Read after the unlock, so the record reflects its result. The throw for a signed-out
        // record lands in the FamilyRequestException handler below, which also closes the overlay.
        const SessionData record = co_await SessionStorage().read();
        if (!record.signedIn)
            throw FamilyRequestException(kSignInAgain);
        if (SessionManager *manager = SessionRuntime::manager())
            co_await manager->initialize();
        if (navigator) {
            // A slug of spaces counts as none: " north " opens the dashboard with true and
            // franchise "north", while "  " gives false and no franchise.
            const QString slug = record.centreSlug.trimmed();
            AppNav::toParentDashboard(navigator, !slug.isEmpty(),
                                      {.clearStack = true, .franchiseId = slug.isEmpty() ? std::nullopt : std::optional<QString>(slug)});
        }
        overlay->complete();
    } catch (const KidModeSessionChanged &changed) {
        if (overlay)
            overlay->close();
        showMessage(navigator, changed.text());
    } catch (const SessionChangedError &) {
        if (overlay)
            overlay->close();
        showMessage(navigator, SharedPhoneSession::kAccountChangedSignInMessage);
    } catch (const FamilyRequestException &error) {
        if (overlay)
            overlay->close();
        // The code is tested before the status, so a lock that arrives with status 403 gets the
        // waiting message and not the one inviting another try.
        if (error.code() == QStringLiteral("PARENT_PIN_LOCKED"))
            showMessage(navigator, QStringLiteral("Too many attempts. Wait 15 minutes or sign in as the parent again."));
        else if (error.status() == 403)
            showMessage(navigator, QStringLiteral("That PIN was not accepted. Try again."));
        else
            showMessage(navigator, error.message());
    } catch (...) {
        if (overlay)
            overlay->close();
        showMessage(navigator, QStringLiteral("Connect to return to your parent account."));
    }
}

void KidModeActions::start(QWidget *context, const QString &familyId, const QString &playerId,
                           const std::optional<ChildLearningIntent> &intent, const QString &name)
{
    if (startOverride()) {
        startOverride()(context, familyId, playerId, intent, name);
        return;
    }
    // The task is handed over and not awaited, so this returns while the start is still waiting
    // for an answer. The referenced arguments are copied into the coroutine's own parameters by
    // the call.
    ErrorZone::launch(startSharedPhone(context, familyId, playerId, intent, name), context);
}

QCoro::Task<> KidModeActions::enter(QWidget *context, QString familyId, QString playerId,
                                    std::optional<ChildLearningIntent> intent, QString name)
{
    if (startOverride()) {
        startOverride()(context, familyId, playerId, intent, name);
        co_return;
    }
    co_await startSharedPhone(context, std::move(familyId), std::move(playerId), std::move(intent), std::move(name));
}

// Not a coroutine itself: it passes on the task of the replacement or of the real return. No
// `unlock` is given, so exitSharedPhone falls back to SharedPhoneSession::unlock.
QCoro::Task<> KidModeActions::exit(QWidget *context)
{
    if (exitOverride())
        return exitOverride()(context);
    return exitSharedPhone(context);
}

// Sets both replacements together, so passing just one of them clears the other.
void KidModeActions::setForTesting(Start start, Exit exit)
{
    startOverride() = std::move(start);
    exitOverride() = std::move(exit);
}
