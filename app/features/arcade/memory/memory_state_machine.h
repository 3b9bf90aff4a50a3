#pragma once

#include "features/arcade/memory/game_phase.h"

// The board's phase; every change goes through the phase table.
class MemoryStateMachine
{
public:
    GamePhase phase() const { return m_phase; }
    static bool allows(GamePhase from, GamePhase to);
    // StateError "Invalid transition: GamePhase.<from> -> GamePhase.<to>" when the table does not
    // allow the move; the phase then stays.
    void transition(GamePhase to);

private:
    GamePhase m_phase = GamePhase::initializing;
};
