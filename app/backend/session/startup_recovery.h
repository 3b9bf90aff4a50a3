#pragma once

#include <QString>

#include <exception>

// The class of a start-up or sign-in failure.
enum class StartupFailureKind {
    network,        // the server was unreachable, too slow, or answered with a server error
    authentication, // the credential or the sign-in was refused
    fatal,          // anything else
};

QString startupFailureKindName(StartupFailureKind kind);

// Sorts start-up and sign-in failures and words the network ones for the user.
class StartupRecovery
{
public:
    static StartupFailureKind classify(const std::exception_ptr &error);
    static QString networkMessage(const std::exception_ptr &error);
    // A step or request that ran out of time: a time limit, the identity service's time-out, or
    // the transport's connect, send or receive time-out.
    static bool isTimeout(const std::exception_ptr &error);

    static const QString kSecureConnectionMessage;
    static const QString kTimeoutMessage;
    static const QString kUnreachableMessage;

private:
    friend class StartupRecoveryTest;
    static bool looksLikeClockOrCertificateFailure(const std::exception_ptr &error);
};
