#include "core/error_zone.h"

#include "core/app_exception.h"
#include "core/logging.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {
ErrorZone::Handler &installedHandler()
{
    static ErrorZone::Handler s_handler;
    return s_handler;
}
} // namespace

QString describeError(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString foreignErrorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &) {
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

QString errorTypeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(e).name());
        std::free(demangled);
        return name;
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void ErrorZone::launch(QCoro::Task<> task, QObject *context)
{
    // The wrapper frame outlives the dropped Task object and destroys itself when done.
    run(std::move(task), QPointer<QObject>(context), context != nullptr);
}

namespace {
int s_running = 0;
}

int ErrorZone::running()
{
    return s_running;
}

QCoro::Task<> ErrorZone::run(QCoro::Task<> task, QPointer<QObject> context, bool hasContext)
{
    ++s_running;
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    --s_running;
    if (!failure)
        co_return;
    if (hasContext && !context) {
        // The owner is gone: nobody is left to show this failure.
        qCDebug(lcStartup).noquote() << "Dropped error of a closed owner:" << describeError(failure);
        co_return;
    }
    handle(failure);
}

void ErrorZone::handle(std::exception_ptr error)
{
    if (auto &handler = installedHandler()) {
        try {
            handler(error);
        } catch (...) {
            qCWarning(lcStartup).noquote() << "⚠️ Error handler failed:" << describeError(std::current_exception())
                                           << "while handling" << describeError(error);
        }
        return;
    }
    qCWarning(lcStartup).noquote() << "Unhandled error:" << describeError(error);
}

void ErrorZone::setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

void ErrorZone::resetHandler()
{
    installedHandler() = nullptr;
}
