// Finished rounds: every later arcade record embeds them.
#include "arcade_record_fuzz.h"

#include "features/arcade/hub/platform/models/arcade_game_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzArcadeRecord<ArcadeGameSession>(data, size);
}
