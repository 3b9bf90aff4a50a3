// Saved battery checks: read under their check's full protocol on every read.
#include "arcade_record_fuzz.h"

#include "features/arcade/hub/platform/models/arcade_assessment_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzArcadeRecord<ArcadeAssessmentResult>(data, size);
}
