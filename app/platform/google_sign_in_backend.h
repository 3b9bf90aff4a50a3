#pragma once

#include "platform/google_sign_in.h"

// Google sign-in's OAuth flow (Qt Network Authorization) lives in the Google sign-in library
// (platform/google_sign_in_flow.cpp), which App loads on the first Google sign-in: App does not
// link Qt Network Authorization, so the first frame does not wait for it.
class GoogleSignInBackend
{
public:
    virtual ~GoogleSignInBackend() = default;
    // See GoogleSignIn::signIn(); `opener` opens the consent page (QDesktopServices when empty).
    virtual QCoro::Task<GoogleSignInAccount> signIn(GoogleSignInSettings settings, std::chrono::milliseconds callbackLimit,
                                                    GoogleSignIn::BrowserOpener opener) = 0;

    // The library's backend, loaded on the first call (GUI thread); null, with a warning logged
    // once, when it cannot be loaded.
    static GoogleSignInBackend *instance();
    // The error a Google sign-in ends with when the library cannot be loaded.
    static QString unavailableText();
};

inline constexpr char kGoogleSignInLibraryEntry[] = "kestrovaGoogleSignInBackend";
inline constexpr char kGoogleSignInLibraryName[] = "kestrova_google_sign_in";
