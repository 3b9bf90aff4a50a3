// The family copy table's lesson rows: a learner's lesson history and the lesson's own sections
// and guides, with their Afrikaans wording. They follow the help rows in the table's order.

#include "kit/family/family_copy.h"

namespace family_copy_rows {

// The left text is the lookup key and must match what the screens pass character for character,
// including case, full stops and the middle dot; after a change to one side only, the lookup
// misses and English is shown. Names in braces must be spelled the same in both columns, but may
// move: with count 3 and filter Tuis, the sessions row gives "Sessies: 3 · Tuis". The percent sign
// after a placeholder is ordinary text. The strings are decoded as UTF-8, so the file must stay in
// that encoding for the apostrophes and accents.
const Row kLessonRows[] = {
    // The lesson history: its filters, status lines, cards and the results they show.
    {"All", "Alles"},
    {"At home", "Tuis"},
    {"In class", "In die klas"},
    {"Not recorded", "Nie aangeteken nie"},
    {"Conflicting records", "Teenstrydige rekords"},
    {"{filter} contexts", "Konteks: {filter}"},
    {"{label} · {from} to {to}", "{label} · {from} tot {to}"},
    {"{count} sessions · {filter}", "Sessies: {count} · {filter}"},
    {"Date range", "Datumreeks"},
    {"From", "Van"},
    {"To", "Tot"},
    {"Learner", "Leerder"},
    {"Learner: {slug}", "Leerder: {slug}"},
    {"Refreshing online results; saved records shown.", "Aanlyn uitslae word verfris; gestoorde rekords word gewys."},
    {"Some sources could not be loaded. Available saved records shown; history may be incomplete.", "Sommige bronne kon nie laai nie. Die beskikbare gestoorde rekords word gewys; die geskiedenis is dalk onvolledig."},
    {"Available recorded results", "Beskikbare aangetekende uitslae"},
    {"Home/class describes the recorded lesson context. Older records may not include this information. Unscored activities show completion only.", "Tuis/klas beskryf waar die les volgens die rekord plaasgevind het. Ouer rekords bevat dalk nie hierdie inligting nie. Aktiwiteite sonder ’n telling wys net of hulle voltooi is."},
    {"Lesson session", "Lessessie"},
    {"Unlinked activity", "Ongekoppelde aktiwiteit"},
    {"Partially completed", "Gedeeltelik voltooi"},
    {"Recorded activities", "Aangetekende aktiwiteite"},
    {"Date/time not recorded", "Datum/tyd nie aangeteken nie"},
    {"(zone not recorded)", "(tydsone nie aangeteken nie)"},
    {"{count} recorded activity entries", "{count} aangetekende aktiwiteitsinskrywings"},
    {"Level: {level}", "Vlak: {level}"},
    {"Recorded session score: {percent}%", "Aangetekende sessietelling: {percent}%"},
    {"Reading: {count} WPM", "Lees: {count} WPM"},
    {"Perceptual reading: {count} LPM", "Perseptuele lees: {count} LPM"},
    {"Session: {text}", "Sessie: {text}"},
    {"Session ID not recorded", "Sessie-ID nie aangeteken nie"},
    {"Only the session summary was recorded; activity details are unavailable.", "Net die sessie-opsomming is aangeteken; die aktiwiteite se besonderhede is nie beskikbaar nie."},
    {"Perceptual reading", "Perseptuele lees"},
    {"Perceptual spelling", "Perseptuele spelling"},
    {"Sight words (B.A.B.E.s)", "Sigwoorde (B.A.B.E.s)"},
    {"Eye kinetics", "Oogkinetika"},
    {"Writing words", "Woorde skryf"},
    {"Practice spelling", "Oefenspelling"},
    {"Ticket", "Kaartjie"},
    {"{correct} / {total} correct", "{correct} / {total} reg"},
    {"No numeric result recorded", "Geen syfer-uitslag aangeteken nie"},
    {"Recorded", "Aangeteken"},
    {"Not completed", "Nie voltooi nie"},
    {"Could not prepare the report. Please try again.", "Kon nie die verslag voorberei nie. Probeer asseblief weer."},
};
// The count follows the array, so adding a row needs no other edit. It has to be computed here,
// where the array's length is known: the header declares the array without a bound, and sizeof
// can't be applied to that. The header's extern declarations also give these constants external
// linkage, which namespace-scope const objects otherwise lack.
const int kLessonRowCount = int(sizeof(kLessonRows) / sizeof(kLessonRows[0]));

} // namespace family_copy_rows
