/*
 * Runs the username check and save requests and keeps what the page displays. Each coroutine trims
 * the name, raises its own busy flag, signals changed(), awaits the server and then stores the
 * outcome and signals again. The controller may be destroyed during the await, so a QPointer is
 * tested before members are touched afterwards.
 */
#include "screens/username_pick_screen_controller.h"

#include "core/app_exception.h"
#include "backend/identity/identity_api.h"

#include <QPointer>

const QString UsernamePickScreenController::kEnterUsername = QStringLiteral("Enter a username");
const QString UsernamePickScreenController::kNotAvailable = QStringLiteral("Username not available");

UsernamePickScreenController::UsernamePickScreenController(QObject *parent) : QObject(parent)
{
}

QString UsernamePickScreenController::errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return describeError(error);
    }
}

QCoro::Task<> UsernamePickScreenController::check(QString text)
{
    QPointer<UsernamePickScreenController> self(this);
    const QString name = text.trimmed();
    // Trimming comes first, so a name of spaces alone is refused here without a request.
    if (name.isEmpty()) {
        m_message = kEnterUsername;
        m_available = false;
        Q_EMIT changed();
        co_return;
    }
    m_checking = true;
    m_message.reset();
    m_available = false;
    m_suggestions.clear();
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        const IdentityApi api;
        const UsernameCheckResponse answer = co_await api.checkUsername(name);
        // Tested inside the try because the answer is written to members right here; the test
        // after the catch covers a failed request.
        if (!self)
            co_return;
        m_available = answer.available;
        m_suggestions = answer.suggestions;
        if (!answer.available)
            m_message = kNotAvailable;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_message = QStringLiteral("Check failed: ") + errorText(failure);
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<> UsernamePickScreenController::save(QString text)
{
    QPointer<UsernamePickScreenController> self(this);
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        m_message = kEnterUsername;
        Q_EMIT changed();
        co_return;
    }
    m_saving = true;
    m_message.reset();
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        const IdentityApi api;
        co_await api.setUsername(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_saving = false;
        // The busy state is cleared and drawn before saved() lets the page close.
        Q_EMIT changed();
        Q_EMIT saved();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const UsernameTakenException &taken) {
        // A name taken in the meantime is an answer rather than a failure: it replaces the
        // suggestions and withdraws "Available" instead of showing "Save failed".
        m_message = kNotAvailable;
        m_suggestions = taken.suggestions();
        m_available = false;
    } catch (...) {
        m_message = QStringLiteral("Save failed: ") + errorText(failure);
    }
    m_saving = false;
    Q_EMIT changed();
}

void UsernamePickScreenController::applySuggestion()
{
    m_available = false;
    m_message.reset();
    Q_EMIT changed();
}

#include "moc_username_pick_screen_controller.cpp"
