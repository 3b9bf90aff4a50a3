#pragma once

#include "await_task.h"

#include "core/app_exception.h"

#include <QString>

// The message of the AppException a task ended with; empty when it succeeded.
template<typename T>
QString dashboardFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return {};
    } catch (const AppException &error) {
        return error.message();
    }
}
