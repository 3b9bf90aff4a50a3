/*
 * Picks the English or Afrikaans wording and turns a caught exception into text for the log.
 */
#pragma once

#include "core/app_exception.h"

#include <QString>

#include <exception>

// Helpers shared by the comprehension screen's files.

inline QString comprehensionText(bool afrikaans, const QString &english, const QString &afrikaansText)
{
    return afrikaans ? afrikaansText : english;
}

inline QString comprehensionErrorText(std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is found; the pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
