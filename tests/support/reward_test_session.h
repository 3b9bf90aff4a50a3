#pragma once

class SecureStorage;

// Gives a reward test a fresh signed-in session: the session, sign-in, sync and reward account
// singletons reset, user "u1" of the test tenant and centre signed in with its centre affiliation,
// and the sync service on a fixed device id without reward recovery. The database is the caller's.
void startRewardTestSession(SecureStorage &secure);
