// The road's lesson: Play from the learner's dashboard, the timed reading and the quiz, the finish.
#include "road_screen.h"
#include "road_walks.h"

namespace Road {

void seedPlay(Backends &) {}
void playTheLesson(Backends &) {}
void lessonFinishWhileOffline(Backends &) {}

} // namespace Road
