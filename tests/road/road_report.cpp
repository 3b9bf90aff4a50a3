// The road's assessment and reading report.
#include "road_screen.h"
#include "road_walks.h"

namespace Road {

void seedReport(Backends &) {}
void assessAndReport(Backends &) {}

} // namespace Road
