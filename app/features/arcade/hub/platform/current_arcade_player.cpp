/*
 * Holds one process-wide player record and emits changed() only when setState() brings a different
 * value.
 */
#include "features/arcade/hub/platform/current_arcade_player.h"

CurrentArcadePlayer &CurrentArcadePlayer::instance()
{
    // Never deleted, so it stays usable during static destruction.
    static CurrentArcadePlayer *player = new CurrentArcadePlayer;
    return *player;
}

void CurrentArcadePlayer::setState(std::optional<QVariantMap> state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

void CurrentArcadePlayer::resetForTesting()
{
    // Clears the record without emitting changed().
    instance().m_state.reset();
}
