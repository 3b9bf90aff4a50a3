// Saved quick reading checks: replayed against their passage on every read.
#include "arcade_record_fuzz.h"

#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzArcadeRecord<QuickReadingCheckResult>(data, size);
}
