#pragma once

#include "await_task.h"

#include "features/family/service/family_records.h"

#include <QString>

#include <optional>

// The FamilyRequestException a call ended with; none when it succeeded.
template<typename T>
std::optional<FamilyRequestException> familyFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const FamilyRequestException &failure) {
        return failure;
    }
    return std::nullopt;
}

inline QString familyMessageOf(const std::optional<FamilyRequestException> &failure)
{
    return failure ? failure->message() : QStringLiteral("<no failure>");
}
