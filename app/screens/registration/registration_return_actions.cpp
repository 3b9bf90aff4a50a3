/*
 * Offers a sign-in button below the application form and runs the chosen path as a coroutine. A
 * click marks the bar busy, reads the stored token, and then opens either the sign-in page or the
 * directory followed by the bootstrap. These pages are replaceable callables, with defaults filled
 * in at construction. Whatever the outcome, the bar is released at the end if it still exists.
 */
#include "screens/registration/registration_return_actions.h"

#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/public/registration/zentaro_application_web_view_screen.h"
#include "platform/routing/navigator.h"
#include "screens/auth_screen.h"
#include "screens/gateway_session_bootstrap.h"
#include "backend/session/kestrova_session_auth.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString RegistrationReturnActions::kFailed = QStringLiteral("Could not open sign-in. Please try again.");

namespace {
// A static inside a function is created on first use, and the returned reference lets the setter
// replace it.
std::optional<RegistrationReturnActions::Pages> &testPages()
{
    static std::optional<RegistrationReturnActions::Pages> s_pages;
    return s_pages;
}

// Fills just the empty members, so a caller can replace one page and keep the defaults for the
// others.
RegistrationReturnActions::Pages withDefaults(RegistrationReturnActions::Pages pages)
{
    if (!pages.signIn) {
        pages.signIn = [](QWidget *page) -> QCoro::Task<> {
            co_await Navigator::require(page).push(new AuthScreen(false, AuthTab::login, true));
        };
    }
    if (!pages.directory) {
        pages.directory = [](QWidget *) -> QCoro::Task<bool> {
            throw StateError(QStringLiteral("The Vuvivovo Dereds directory is not available."));
            // Never reached, but it makes the lambda a coroutine: the error is then raised where
            // the task is awaited, not when the lambda is called.
            co_return false;
        };
    }
    if (!pages.bootstrap) {
        pages.bootstrap = [](QWidget *page) -> QCoro::Task<> {
            const GatewaySessionBootstrap bootstrap(std::make_shared<GatewayClient>(), GatewayApiClient());
            co_await bootstrap.bootstrapAndRoute(page);
        };
    }
    return pages;
}
} // namespace

// Copies the override at construction, so changing it later leaves existing bars as they are.
RegistrationReturnActions::RegistrationReturnActions(QWidget *parent)
    : RegistrationReturnActions(testPages().value_or(Pages()), parent)
{
}

RegistrationReturnActions::RegistrationReturnActions(Pages pages, QWidget *parent)
    : QWidget(parent), m_pages(withDefaults(std::move(pages)))
{
    setObjectName(QStringLiteral("RegistrationReturnActions"));
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("After your provider confirms registration, sign in with your Vuvivovo Dered "
                                              "details. Opening or submitting the form does not connect your account."),
        this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    m_button = new QPushButton(QStringLiteral("Sign in to your Vuvivovo Dered"), this);
    m_button->setObjectName(QStringLiteral("registrationSignIn"));
    connect(m_button, &QPushButton::clicked, this, &RegistrationReturnActions::signIn);
    column->addWidget(m_button);
}

void RegistrationReturnActions::setDefaultPagesForTesting(Pages pages)
{
    testPages() = std::move(pages);
}

void RegistrationReturnActions::registerAsApplicationFormBar()
{
    ZentaroApplicationWebViewScreen::setReturnBarBuilder([](QWidget *parent) -> QWidget * {
        return new RegistrationReturnActions(parent);
    });
}

void RegistrationReturnActions::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
}

void RegistrationReturnActions::signIn()
{
    if (m_busy)
        return;
    setBusy(true);
    // The coroutine gets its own copy of the pages, which keeps the callables alive if the bar is
    // destroyed while one of them is open.
    ErrorZone::launch(runSignIn(QPointer<RegistrationReturnActions>(this), m_pages));
}

QCoro::Task<> RegistrationReturnActions::runSignIn(QPointer<RegistrationReturnActions> self, Pages pages)
{
    bool failed = false;
    try {
        const std::optional<QString> token = co_await TokenStore().readToken();
        if (!self)
            co_return;
        // The visible page of the navigator is preferred; without a navigator the bar's top-level
        // window stands in.
        QWidget *page = self->window();
        if (Navigator *navigator = Navigator::of(self))
            page = navigator->currentWidget();
        // A stored token alone is not enough: if the session has ended, the user signs in again,
        // just as with an absent or empty token.
        if (!token || token->isEmpty() || KestrovaSessionAuth::instance().sessionEnded()) {
            co_await pages.signIn(page);
        } else {
            const bool connected = co_await pages.directory(page);
            // Passes the bar instead of `page`, because `self` has just been checked while `page`
            // is a raw pointer taken before the wait.
            if (connected && self)
                co_await pages.bootstrap(self);
        }
    } catch (...) {
        qCInfo(lcFamily).noquote() << "[registration] sign-in from the application form failed";
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Without a navigator there is nowhere to show the message, so the failure is only logged.
        if (Navigator *navigator = Navigator::of(self))
            navigator->showSnackBar(kFailed, std::chrono::seconds(4));
    }
    self->setBusy(false);
}
