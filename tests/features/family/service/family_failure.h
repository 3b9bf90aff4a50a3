#pragma once

#include "await_task.h"
#include "session_change.h"

#include "features/family/service/family_records.h"

#include <QString>

#include <optional>

// The FamilyRequestException a call ended with; none when it succeeded. A SessionChangedError comes
// back as one whose message is kSessionChangedOutcome and that has no status.
template<typename T>
std::optional<FamilyRequestException> familyFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return FamilyRequestException(kSessionChangedOutcome);
    } catch (const FamilyRequestException &failure) {
        return failure;
    }
    return std::nullopt;
}

inline QString familyMessageOf(const std::optional<FamilyRequestException> &failure)
{
    return failure ? failure->message() : QStringLiteral("<no failure>");
}
