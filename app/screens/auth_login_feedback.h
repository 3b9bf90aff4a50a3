#pragma once

#include <QString>

#include <exception>

// The text a failed sign-in shows, for the account the user chose (centre account or family
// account).
class AuthLoginFeedback
{
public:
    static QString message(const std::exception_ptr &error, bool centreAccount);
    // What every sign-in shows when no services are named (no cloud origin), in "en" or "af".
    static QString notConnected(const QString &language);

    static const QString kGeneralText;

private:
    friend class AuthLoginFeedbackTest;
    // A sign-in refused with `status`.
    static QString status(int status, bool centreAccount);
    static QString wrongCredentials(bool centreAccount);
};
