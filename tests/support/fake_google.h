#pragma once

#include "local/fake_backend.h"

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// Google's authorization and token endpoints as routes of a fake backend: the consent page
// redirects at once as scripted, and the token endpoint checks the code, the client and the PKCE
// verifier before it hands out idToken() and kAccessToken.
class FakeGoogle
{
public:
    enum class Consent { grant, deny, forgeState, ignore };

    static const QString kClientId;
    static const QString kClientSecret;
    // Google's codes carry a "/": it must survive the trip through the browser and the token request.
    static const QString kCode;
    static const QString kAccessToken;
    static const QString kAuthorizationPath;
    static const QString kTokenPath;

    explicit FakeGoogle(FakeBackend &backend);

    // The ID token of a granted sign-in (e-mail " pat@family.test ", name "Pat Parent").
    static QString idToken();

    Consent mode = Consent::grant;
    bool refuseToken = false;
    QUrlQuery authorization;
    QUrlQuery tokenForm;

    void reset();

private:
    FakeReply consent(const FakeRequest &request);
    FakeReply token(const FakeRequest &request);
};
Q_DECLARE_METATYPE(FakeGoogle::Consent)

// The browser's part of a Google sign-in: opens the consent page the app asks for and follows its
// redirect back to the app's loopback listener. Installed as the sign-in's browser opener.
class FakeBrowser : public QObject
{
    Q_OBJECT
public:
    void install();
    void uninstall();
    void reset();

    QUrl openedUrl;
    // The page the app's listener answered with.
    QString page;

private:
    QNetworkAccessManager m_network;
};
