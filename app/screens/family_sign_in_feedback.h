#pragma once

#include <QString>

#include <exception>

class FirebaseException;

// The texts of the family account's sign-in, registration, Google sign-in and password reset, and
// the e-mail rule those forms check before sending anything.
class FamilySignInFeedback
{
public:
    // One at sign, a name before it and a dotted domain after it, without white space; the text is
    // trimmed first.
    static bool isValidEmail(const QString &text);

    // A Firebase Authentication error during registration.
    static QString friendlyPublicAuthError(const FirebaseException &error);
    // An identity service or transport error.
    static QString friendlyIdentityError(const std::exception_ptr &error);
    // Any failure of the Google sign-in.
    static QString friendlyGoogleError(const std::exception_ptr &error);
    // A Firebase error code of a refused password reset.
    static QString friendlyPasswordResetError(const QString &code);

    // What the sign-in tab says when a registration finds the e-mail already in use.
    static QString alreadyRegisteredText();
};
