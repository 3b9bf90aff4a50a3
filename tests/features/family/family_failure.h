#pragma once

#include "await_task.h"
#include "session_change.h"

#include "features/family/client/family_records.h"
#include "features/family/kid_mode/shared_phone_session.h"

#include <QString>

#include <optional>

// The FamilyRequestException a call ended with; none when it succeeded. A SessionChangedError comes
// back as one whose message is kSessionChangedOutcome and that has no status (Kid Mode's, as one with
// the words Kid Mode shows for it).
template<typename T>
std::optional<FamilyRequestException> familyFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const KidModeSessionChanged &changed) {
        return FamilyRequestException(changed.text());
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
