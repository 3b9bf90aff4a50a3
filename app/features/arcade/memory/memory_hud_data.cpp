/*
 * Stores the board's HUD value before announcing it to the listeners.
 */
#include "features/arcade/memory/memory_hud_data.h"

void MemoryHudNotifier::setValue(const MemoryHudData &value)
{
    m_value = value;
    Q_EMIT changed(m_value);
}
