#pragma once

#include <QString>

#include <exception>

// The text a failed sign-in shows, for the account the user chose (centre account or family
// account).
class AuthLoginFeedback
{
public:
    static QString message(const std::exception_ptr &error, bool centreAccount);

    static const QString kGeneralText;

private:
    friend class AuthLoginFeedbackTest;
    // A sign-in refused with `status`.
    static QString status(int status, bool centreAccount);
    static QString wrongCredentials(bool centreAccount);
};
