/*
 * Decides which phase changes a board may make and refuses the rest. A board goes from
 * initializing through preview to ready, then round the flips and the match check until completed;
 * transition consults allows before it stores the new phase.
 */
#include "features/arcade/memory/memory_state_machine.h"

#include "core/app_exception.h"

#include <initializer_list>

QString game_phase::text(GamePhase phase)
{
    // Indexed by the enum's value, so the order here must follow GamePhase.
    static const char *const names[] = {"initializing",   "preview",        "ready",  "flippingFirst",
                                        "flippingSecond", "resolvingMatch", "locked", "completed"};
    return QStringLiteral("GamePhase.") + QLatin1String(names[int(phase)]);
}

bool MemoryStateMachine::allows(GamePhase from, GamePhase to)
{
    using P = GamePhase;
    // Staying put is accepted in each phase, even completed, which has no other way on.
    if (from == to)
        return true;
    const auto among = [to](std::initializer_list<GamePhase> allowed) {
        for (const GamePhase phase : allowed) {
            if (phase == to)
                return true;
        }
        return false;
    };
    switch (from) {
    case P::initializing:
        return among({P::preview, P::locked});
    case P::preview:
        return among({P::ready, P::locked});
    case P::ready:
        return among({P::flippingFirst, P::flippingSecond, P::locked, P::completed});
    case P::flippingFirst:
        return among({P::ready, P::flippingSecond, P::locked});
    case P::flippingSecond:
        return among({P::resolvingMatch, P::locked});
    case P::resolvingMatch:
        return among({P::ready, P::locked, P::completed});
    // Reachable from each phase except completed, but it never leads back to preview or straight
    // to flippingSecond.
    case P::locked:
        return among({P::ready, P::flippingFirst, P::resolvingMatch, P::completed});
    case P::completed:
        return false;
    }
    return false;
}

void MemoryStateMachine::transition(GamePhase to)
{
    if (!allows(m_phase, to))
        throw StateError(QStringLiteral("Invalid transition: ") + game_phase::text(m_phase) + QStringLiteral(" -> ")
                         + game_phase::text(to));
    m_phase = to;
}
