#pragma once

#include "core/app_exception.h"

#include <optional>

class HttpException;

// The one error of the dashboard contract's app API reads: a message ready to show and the
// status of the failed answer (none when no answer came).
class KestrovaApiError : public AppException
{
public:
    static const QString kDefaultMessage;

    explicit KestrovaApiError(QString message, std::optional<int> statusCode = std::nullopt);

    // An object body's "message", else its "error", else the default; any other body (or none)
    // by the status.
    static KestrovaApiError fromError(const HttpException &error);

    const std::optional<int> &statusCode() const { return m_statusCode; }
    // "KestrovaApiError (500): <message>", or "KestrovaApiError: <message>" without a status.
    QString toString() const override;

private:
    std::optional<int> m_statusCode;
};
