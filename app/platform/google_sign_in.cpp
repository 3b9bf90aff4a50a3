/*
 * Checks that a sign-in can run, then hands it to a backend taken from a separately loaded
 * library. signIn() passes its settings, time limit and the current browser opener to that backend
 * and returns its account. The opener is one value shared by the whole process, so
 * setBrowserOpener() affects every GoogleSignIn.
 */
#include "platform/google_sign_in.h"

#include "core/app_config.h"
#include "platform/google_sign_in_backend.h"
#include "platform/libraries/app_library.h"

namespace {
GoogleSignIn::BrowserOpener &browserOpener()
{
    static GoogleSignIn::BrowserOpener s_opener;
    return s_opener;
}
} // namespace

GoogleSignInSettings GoogleSignInSettings::fromConfig()
{
    return GoogleSignInSettings{AppConfig::googleClientId(), AppConfig::googleClientSecret(),
                                QUrl(AppConfig::googleAuthorizationUrl()), QUrl(AppConfig::googleTokenUrl())};
}

GoogleSignIn::GoogleSignIn(GoogleSignInSettings settings, std::chrono::milliseconds callbackLimit)
    : m_settings(std::move(settings)), m_callbackLimit(callbackLimit)
{
}

QCoro::Task<GoogleSignInAccount> GoogleSignIn::signIn() const
{
    // Tested before instance(), so a build without a client id fails without loading the library.
    if (m_settings.clientId.isEmpty())
        throw GoogleSignInException(QStringLiteral("This build has no Google client id."));
    GoogleSignInBackend *backend = GoogleSignInBackend::instance();
    if (!backend)
        throw GoogleSignInUnavailableException(GoogleSignInBackend::unavailableText());
    // The backend takes the opener by value, so a later setBrowserOpener() does not reach a
    // sign-in already under way.
    co_return co_await backend->signIn(m_settings, m_callbackLimit, browserOpener());
}

GoogleSignInBackend *GoogleSignInBackend::instance()
{
    // Initialised once, so a null from a failed load is kept too: later calls do not try again
    // until the program restarts.
    static GoogleSignInBackend *const backend = static_cast<GoogleSignInBackend *>(app_library::loadOrWarn(
        QLatin1StringView(kGoogleSignInLibraryName), kGoogleSignInLibraryEntry, "Google sign-in cannot be used"));
    return backend;
}

QString GoogleSignInBackend::unavailableText()
{
    return QStringLiteral("Google sign-in is not available: a part of the program is missing. Please reinstall Kestrova.");
}

void GoogleSignIn::setBrowserOpener(BrowserOpener opener)
{
    browserOpener() = std::move(opener);
}
