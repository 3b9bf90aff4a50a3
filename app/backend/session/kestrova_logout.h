#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// One sign-out: tells the gateway the current credential is signed out, then runs a local
// clean-up, all inside one signing-out credential change.
class KestrovaLogout
{
public:
    using Cleanup = std::function<QCoro::Task<>()>;
    using CredentialReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds kRequestLimit{5000};

    // Empty reader: the session authority's current credential. Empty address: the gateway's
    // "/auth/logout".
    explicit KestrovaLogout(std::chrono::milliseconds requestLimit = kRequestLimit, CredentialReader currentToken = {},
                            QString logoutUrl = {});

    // The clean-up's failure reaches the caller after the credential change has ended.
    QCoro::Task<> run(Cleanup cleanup) const;

private:
    static QCoro::Task<> runWith(std::chrono::milliseconds requestLimit, CredentialReader currentToken, QString logoutUrl,
                                 Cleanup cleanup);
    static QCoro::Task<> notifyServer(CredentialReader currentToken, QString logoutUrl, std::chrono::milliseconds limit);

    std::chrono::milliseconds m_requestLimit;
    CredentialReader m_currentToken;
    QString m_logoutUrl;
};
