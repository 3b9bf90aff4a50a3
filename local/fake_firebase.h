#pragma once

#include "local/fake_backend.h"

#include <QHash>
#include <QString>

// Firebase Authentication's REST endpoints as far as the app uses them, as routes of a fake
// backend: accounts by e-mail, issued ID and refresh tokens, and a Google identity provider that
// accepts one scripted token pair.
class FakeFirebase
{
public:
    static const QString kApiKey;

    struct Account
    {
        QString uid;
        QString password;
        QString displayName;
    };

    explicit FakeFirebase(FakeBackend &backend);

    // The Google tokens the provider accepts and the account they name.
    QString googleIdToken = QStringLiteral("google-id-token");
    QString googleAccessToken = QStringLiteral("google-access-token");
    QString googleEmail = QStringLiteral("g@family.test");
    QString googleUid = QStringLiteral("uid-google");
    QString googleName = QStringLiteral("Gail");

    // Custom tokens the custom-token sign-in accepts, each naming the uid it signs in.
    QHash<QString, QString> customTokens;

    // Forgets every account and token (the Google settings stay).
    void clear();
    void addAccount(const QString &email, const QString &password);
    bool hasAccount(const QString &email) const { return m_accounts.contains(email); }
    Account account(const QString &email) const { return m_accounts.value(email); }
    QString emailOfIdToken(const QString &idToken) const { return m_idTokens.value(idToken); }

    // A refusal the way Firebase words it.
    static FakeReply error(const QString &message, int status = 400);

private:
    static bool keyed(const FakeRequest &request);
    QJsonObject session(const QString &email);
    FakeReply signUp(const FakeRequest &request);
    FakeReply signIn(const FakeRequest &request);
    FakeReply update(const FakeRequest &request);
    FakeReply sendOob(const FakeRequest &request);
    FakeReply idp(const FakeRequest &request);
    FakeReply custom(const FakeRequest &request);
    FakeReply refresh(const FakeRequest &request);

    QHash<QString, Account> m_accounts;
    QHash<QString, QString> m_idTokens;
    QHash<QString, QString> m_refreshTokens;
    int m_counter = 0;
};
