/*
 * Holds the English gap sentences and delivers them as lists of five strings. The table is plain
 * constant data: pointers to literals, which need no set-up at run time. englishItems() sends it
 * through the shared items() helper, and ArcadeWordContent::forDifficulty() splits the result into
 * levels of ten on first use. Row order and the order of texts within a row both carry meaning, so
 * neither can be sorted or tidied.
 */
#include "features/arcade/hub/platform/data/arcade_word_content.h"

// The English sentences, ten per level: the sentence, the word that fills "___", three wrong words.
namespace {

// The second text is the answer, so in the first row "mat" is right and "map", "man" and "mud" are
// wrong. Wrong words may look like the answer ("cool", "cook") or oppose it in meaning ("noisy",
// "quiet"), and a new one must not also make sense in the gap. Punctuation stays in the sentence,
// outside "___", and the words are bare. Level 1 ends with "wings" and Level 2 starts with "cool";
// inserting a row before that point shifts the later levels by one.
const arcade_word_tables::WordRow kEnglishWords[] = {
    // Level 1.
    {"The cat sits on the ___.", "mat", "map", "man", "mud"},
    {"I drink milk from a ___.", "cup", "cap", "cub", "pup"},
    {"The hen lays an ___.", "egg", "leg", "peg", "bag"},
    {"Sam kicks the ___ to Zara.", "ball", "bell", "bowl", "wall"},
    {"Fish can ___ in the sea.", "swim", "slim", "swing", "spin"},
    {"Neo puts a hat on his ___.", "head", "heat", "bead", "hand"},
    {"The dog wags its ___.", "tail", "tall", "nail", "sail"},
    {"I see with my ___.", "eyes", "ears", "toes", "keys"},
    {"At night I sleep in my ___.", "bed", "bad", "bee", "red"},
    {"A bird flaps its ___ to fly.", "wings", "rings", "kings", "wigs"},

    // Level 2.
    {"The soup is hot, so I wait for it to ___.", "cool", "cook", "coil", "call"},
    {"Speak up so that everyone can ___ you.", "hear", "here", "hair", "heat"},
    {"After her swim, Amina used a towel to ___ her face.", "dry", "cry", "try", "dye"},
    {"If you water the seeds, they will ___ into plants.", "grow", "glow", "grew", "crow"},
    {"It is cold, so please ___ the door.", "close", "chose", "clown", "cross"},
    {"Yarla looks at the ___ to find the way to the park.", "map", "mop", "nap", "cap"},
    {"The box was empty; there was ___ inside.", "nothing", "something", "everything", "plenty"},
    {"Lerato bends down to ___ her shoelaces.", "tie", "toe", "tip", "tin"},
    {"The glass fell on the floor and ___.", "broke", "broom", "brook", "woke"},
    {"We sailed across the lake in a small ___.", "boat", "coat", "goat", "bolt"},

    // Level 3.
    {"The path was slippery after the rain, so we walked ___.", "carefully", "carelessly", "noisily", "quickly"},
    {"Neo was ___ and shared his lunch with everyone.", "generous", "dangerous", "nervous", "greedy"},
    {"When the sun went down, the sky became ___.", "dark", "dart", "park", "bright"},
    {"We are busy now, so we will play ___.", "later", "latter", "ladder", "earlier"},
    {"The pond was so cold that the water was ___.", "frozen", "chosen", "broken", "golden"},
    {"The water was so ___ that we could see the fish at the bottom.", "clear", "cloudy", "clever", "cheer"},
    {"Zara ___ the two rocks to see which one was heavier.", "compared", "competed", "completed", "compressed"},
    {"The classroom was ___ because everyone was talking at once.", "noisy", "nosy", "noble", "quiet"},
    {"After the long walk, we sat down to ___.", "rest", "test", "nest", "rust"},
    {"Look both ways before you ___ the road.", "cross", "crash", "crawl", "toss"},

    // Level 4.
    {"The damaged container was not watertight; water began to ___ through a crack.", "leak", "leap", "linger",
     "lift"},
    {"The archer practised every day to improve her ___ when aiming at the target.", "accuracy", "accusation",
     "adversity", "anxiety"},
    {"The two witnesses told ___ stories, so nobody knew which one was true.", "conflicting", "confining",
     "comforting", "connecting"},
    {"Water was scarce on the station, so the crew used it ___.", "sparingly", "wastefully", "sharply", "sparklingly"},
    {"The muddy footprints were ___ that someone had come inside.", "evidence", "eloquence", "elegance", "existence"},
    {"Pencil marks rub out, but this ink is ___.", "permanent", "pertinent", "prominent", "temporary"},
    {"Write neatly so that your answers are ___.", "legible", "eligible", "edible", "legal"},
    {"A fallen tree ___ the road, so we had to turn back.", "blocked", "blinked", "blotted", "bloomed"},
    {"To be fair, the referee must be ___ and apply the same rules in every match.", "consistent", "contented",
     "consisting", "conspicuous"},
    {"Helping at the clean-up was ___; nobody was forced to come.", "voluntary", "valuable", "vocabulary",
     "compulsory"},

    // Level 5.
    {"The sample came from only one class, so the conclusion may not be ___ of the whole school.", "representative",
     "responsible", "reversible", "responsive"},
    {"The plan to close the park was ___, and people argued about it for weeks.", "controversial", "conventional",
     "conversational", "contractual"},
    {"The results were ___, so the scientists needed more data before deciding.", "inconclusive", "inclusive",
     "conclusive", "inconsiderate"},
    {"After three rounds of voting, the ___ decision was announced.", "final", "finite", "fatal", "facial"},
    {"Two things happening together does not prove ___; one may not cause the other.", "causation", "caution",
     "cessation", "creation"},
    {"The team ___ its mistake and apologised to the crowd.", "acknowledged", "accumulated", "abandoned", "advertised"},
    {"Every claim in the report was checked under close ___.", "scrutiny", "scenery", "security", "mutiny"},
    {"She noticed the movement in her ___ vision, just at the edge of what she could see.", "peripheral", "perpetual",
     "peculiar", "central"},
    {"Without any data, his answer was only ___.", "speculative", "spectacular", "respective", "spectator"},
    {"The new charger was ___ with the old tablet, so it would not fit.", "incompatible", "incomparable",
     "incompetent", "invisible"},
};

} // namespace

// Each call makes a fresh list; the lasting copy is the static one in forDifficulty(), so an edit
// to a list returned from here does not reach the table. Words recur between rows: "map" is a
// wrong choice in the first row and the answer in a Level 2 row. Look an item up by its sentence
// or position, not by its answer.
QList<QStringList> arcade_word_tables::englishItems()
{
    // items() is found without a prefix because this function belongs to the same namespace. It
    // receives only a pointer to the first row, so the count must be the true one: a larger number
    // would make it read past the table. std::size gives 50 here, straight from the array.
    return items(kEnglishWords, std::size(kEnglishWords));
}
