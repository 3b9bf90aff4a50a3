#pragma once

#include "core/app_exception.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// The user closed the Google consent page or refused it ("access_denied").
class GoogleCancelledException : public AppException
{
public:
    GoogleCancelledException() : AppException(QStringLiteral("Google sign-in was cancelled by the user.")) {}
};

// Google sign-in could not finish: Google refused the request, the token exchange failed, or the
// browser or the loopback listener could not be used.
class GoogleSignInException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("GoogleSignInException: ") + message(); }
};

// Google's token endpoint could not be reached.
class GoogleSignInNetworkException : public GoogleSignInException
{
public:
    using GoogleSignInException::GoogleSignInException;
};

// The browser did not come back with the consent in time.
class GoogleCallbackTimeoutException : public AppException
{
public:
    GoogleCallbackTimeoutException() : AppException(QStringLiteral("GOOGLE_CALLBACK_TIMEOUT")) {}
};

// This installation cannot sign in with Google: the part of the program that does it is missing.
// The message is for the person.
class GoogleSignInUnavailableException : public GoogleSignInException
{
public:
    using GoogleSignInException::GoogleSignInException;
};

// What a finished Google sign-in gives: the tokens for Firebase and the person's e-mail and name
// from the ID token's claims (trimmed; empty when absent).
struct GoogleSignInAccount
{
    QString idToken;
    QString accessToken;
    QString email;
    QString displayName;
};

struct GoogleSignInSettings
{
    QString clientId;
    // The desktop (installed app) client's secret; Google does not treat it as confidential.
    QString clientSecret;
    QUrl authorizationUrl;
    QUrl tokenUrl;

    static GoogleSignInSettings fromConfig();
};

// Google sign-in in the system browser: OAuth 2.0 authorization code flow with PKCE (S256), the
// browser returning to a one-off listener on 127.0.0.1.
class GoogleSignIn
{
public:
    using BrowserOpener = std::function<bool(const QUrl &)>;

    static constexpr std::chrono::milliseconds kDefaultCallbackLimit{45000};

    explicit GoogleSignIn(GoogleSignInSettings settings = GoogleSignInSettings::fromConfig(),
                          std::chrono::milliseconds callbackLimit = kDefaultCallbackLimit);

    // Opens the consent page and waits (at most the callback limit) for the browser's return and the
    // token exchange. Fails with GoogleCancelledException when the user refuses, with
    // GoogleCallbackTimeoutException when the limit passes, else with GoogleSignInException.
    QCoro::Task<GoogleSignInAccount> signIn() const;

    // How the consent page is opened (QDesktopServices by default; null restores it). Tests drive
    // the browser's part through this.
    static void setBrowserOpener(BrowserOpener opener);

private:
    GoogleSignInSettings m_settings;
    std::chrono::milliseconds m_callbackLimit;
};
