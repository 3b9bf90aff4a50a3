#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// The application's guarded zone: every task started without being awaited goes through
// launch(), and every error nobody else handled ends in handle().
class ErrorZone
{
public:
    using Handler = std::function<void(std::exception_ptr)>;

    // Runs `task` to its end without the caller waiting; an error it throws goes to handle().
    // With a context, the task's outcome is dropped once the context is gone.
    static void launch(QCoro::Task<> task, QObject *context = nullptr);

    template<typename T>
    static void launch(QCoro::Task<T> task, QObject *context = nullptr)
    {
        launch(discardResult(std::move(task)), context);
    }

    // Reports an uncaught error to the installed handler (by default the log line
    // "Unhandled error: <error>"). A handler that throws is logged, never rethrown.
    static void handle(std::exception_ptr error);

    // How many launched tasks have not finished yet.
    static int running();

    static void setHandler(Handler handler);
    static void resetHandler();

    // Wraps a callback so that an exception it throws ends in handle(): for slots reached through
    // direct connections, which the application's notify guard does not cover.
    template<typename Fn>
    static auto guarded(Fn fn)
    {
        return [fn = std::move(fn)](auto &&...args) mutable {
            try {
                fn(std::forward<decltype(args)>(args)...);
            } catch (...) {
                handle(std::current_exception());
            }
        };
    }

private:
    template<typename T>
    static QCoro::Task<> discardResult(QCoro::Task<T> task)
    {
        co_await std::move(task);
    }
    static QCoro::Task<> run(QCoro::Task<> task, QPointer<QObject> context, bool hasContext);
};
