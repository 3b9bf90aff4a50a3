#pragma once

#include "core/app_exception.h"

#include <QString>

#include <exception>

// What a test's failure helper returns for a SessionChangedError: the error is told apart by its
// type, so tests compare this mark, never the error's text.
inline const QString kSessionChangedOutcome = QStringLiteral("<session changed>");

// True when `error` holds a SessionChangedError.
inline bool isSessionChange(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SessionChangedError &) {
        return true;
    } catch (...) {
        return false;
    }
}
