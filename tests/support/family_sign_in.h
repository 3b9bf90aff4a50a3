#pragma once

#include <memory>

class SecureStorage;
class SessionManager;

// Gives a test a fresh guardian session as the family sign-in leaves it: the session and sign-in
// singletons reset, user "u1" of tenant "t1" and centre "c1" with the role "guardian", a JWT app
// token in the test's keychain, the quick-start session record written, and the returned manager
// (holding that session) bound as the app's.
std::unique_ptr<SessionManager> signInFamilyTestSession(SecureStorage &secure);
