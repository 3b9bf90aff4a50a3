#pragma once

#include <QString>

// The phases of a memory board, in table order.
enum class GamePhase { initializing, preview, ready, flippingFirst, flippingSecond, resolvingMatch, locked, completed };

namespace game_phase {
// "GamePhase." followed by the value's name.
QString text(GamePhase phase);
} // namespace game_phase
