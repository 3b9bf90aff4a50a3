#pragma once

#include <memory>

class SecureStorage;
class SessionManager;

// Gives a reward test a fresh signed-in session: the session, sign-in, sync and reward account
// singletons reset, user "u1" of the test tenant and centre signed in with its centre affiliation,
// and the sync service on a fixed device id without reward recovery. The database is the caller's.
void startRewardTestSession(SecureStorage &secure);

// Gives a test a fresh centre session signed in through the gateway: the session and sign-in
// singletons reset, the main token removed and the node token of user "u1" of tenant "t1" and
// centre "c1" stored, and the returned manager (holding that session) bound as the app's.
std::unique_ptr<SessionManager> signInCentreTestSession(SecureStorage &secure);
