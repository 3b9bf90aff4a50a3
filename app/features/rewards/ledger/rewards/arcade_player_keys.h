#pragma once

#include <QString>

// The keys arcade learners go by: the guest who plays without an account, and the personal players
// a parent adds on the device ("arcade_player:<local id>"); any other key is a centre learner's slug.
namespace arcade_player_keys {

inline QString guest() { return QStringLiteral("arcade_guest"); }
inline QString personalPrefix() { return QStringLiteral("arcade_player:"); }

} // namespace arcade_player_keys
