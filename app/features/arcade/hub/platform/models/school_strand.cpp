/*
 * Supplies the fixed table of early-learning strands, built once on the first call and shared by
 * reference afterwards.
 */
#include "features/arcade/hub/platform/models/school_strand.h"

const QList<SchoolStrand> &SchoolStrand::all()
{
    // Each row is filled by position: id, title, activities, planned. An empty third list is a
    // strand with nothing playable yet, so callers must cope with no activities.
    static const QList<SchoolStrand> strands = {
        {"look_match",
         "Look & Match",
         {"space_scan"},
         {"colours", "same_different", "matching_variants", "big_small", "position", "left_right"}},
        {"remember_sequence", "Remember & Sequence", {"memory_match", "cargo_recall"}, {"visual_sequence", "auditory_memory"}},
        {"listen_follow", "Listen & Follow", {}, {"sound_match", "alien_orders"}},
        {"words_sounds", "Words & Sounds", {}, {"first_sound", "syllables", "rhyme", "blending"}},
        {"count_compare", "Count & Compare", {}, {"counting_1_10", "quantity_matching", "more_less"}},
        {"notice_respond", "Notice & Respond", {}, {"guided_notice_respond"}},
        {"patterns_sorting", "Patterns & Sorting", {"alien_riddles"}, {"sorting"}},
    };
    return strands;
}
