// The road with a programme save the backend refuses first.
#include "road_screen.h"
#include "road_walks.h"

namespace Road {

void refusedSaveIsQueuedThenSent(Backends &) {}

} // namespace Road
