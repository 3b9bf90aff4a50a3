// The family copy table's story rows: the centre's story builder, its story editor and the guides
// they hand Zode, with their Afrikaans wording. They follow the lesson rows in the table's order.

#include "kit/family/family_copy.h"

namespace family_copy_rows {

// Spacing and punctuation belong to the keys: the line breaks, the double spaces around the bullet
// and the three separate full stops must match the caller's text exactly. "Add Question" and "+
// Add Question" are therefore two keys. The delete question keeps straight quotes in its key while
// the Afrikaans has curly ones, which is fine because only the left side is matched. With option
// B, "Correct: {option}" becomes "Korrek: B". These rows are joined last, so a key that also
// occurs in an earlier main table takes its wording from here, for the other family screens too.
const Row kStoryRows[] = {
    // The story builder: its library, cards, delete question and guides.
    {"Help", "Hulp"},
    {"Grade", "Graad"},
    {"Story", "Storie"},
    {"Grade {grade}", "Graad {grade}"},
    {"Error: {error}", "Fout: {error}"},
    {"Could not load stories. Please try again.", "Kon nie die stories laai nie. Probeer asseblief weer."},
    {"Turn your ideas into reading adventures. Write a story or import your files, then add spelling words and questions.", "Maak van jou idees leesavonture. Skryf ’n storie of voer jou lêers in, en voeg dan spelwoorde en vrae by."},
    {"Write a new story or upload TXT, SPL, and BGP files in the editor.", "Skryf ’n nuwe storie of laai TXT-, SPL- en BGP-lêers in die redigeerder op."},
    {"Your story library", "Jou storiebiblioteek"},
    {"Refresh stories", "Verfris die stories"},
    {"No centre stories yet.", "Nog geen sentrumstories nie."},
    {"Create a story or upload files to get started. Try another language or level to find earlier stories.", "Skep ’n storie of laai lêers op om te begin. Probeer ’n ander taal of vlak om vroeër stories te vind."},
    {"Slug: {slug}\nUpdated: {date}", "Kortnaam: {slug}\nBygewerk: {date}"},
    {"Delete story?", "Skrap die storie?"},
    {"Remove \"{name}\" and its files? This cannot be undone.", "Verwyder “{name}” en sy lêers? Dit kan nie ongedaan gemaak word nie."},
    {"Create Story opens a clean editor for a new story, its spelling words, and its comprehension questions.", "Skep storie maak ’n skoon redigeerder oop vir ’n nuwe storie, sy spelwoorde en sy begripsvrae."},
    {"Start from Create Story, then finish the editor carefully. Once the story text and questions are correct, save it so it becomes available in the centre content set.", "Begin by Skep storie en voltooi dan die redigeerder noukeurig. Sodra die storieteks en vrae reg is, stoor dit sodat dit in die sentrum se inhoudstel beskikbaar word."},
    // The story editor: its setup, content, questions and built-in stories.
    {"Story Setup", "Storie-opstelling"},
    {"Story Name", "Storienaam"},
    {"Undo Changes", "Ontdoen veranderinge"},
    {"Story Content", "Storie-inhoud"},
    {"Story Text (TXT content)", "Storieteks (TXT-inhoud)"},
    {"Spelling Words (one per line)", "Spelwoorde (een per reël)"},
    {"These words generate the .SPL spelling practice file.", "Hierdie woorde vorm die .SPL-spelloefenlêer."},
    {"Editor Note", "Redigeerdernota"},
    {"Optional. The saved review summary is auto-generated from the exact TXT, BGP, SPL, question, and metadata changes.", "Opsioneel. Die gestoorde hersieningsopsomming word outomaties saamgestel uit die presiese TXT-, BGP-, SPL-, vraag- en metadataveranderinge."},
    {"Reading files...", "Lêers word gelees..."},
    {"Upload TXT / SPL / BGP", "Laai TXT / SPL / BGP op"},
    {"Saving...", "Stoor tans..."},
    {"Save Story", "Stoor storie"},
    {"Name required", "Naam is nodig"},
    {"Story text required", "Storieteks is nodig"},
    {"This story could not be loaded: {reason}", "Hierdie storie kon nie laai nie: {reason}"},
    {"Load a story first", "Laai eers ’n storie"},
    {"Story: {story}\nLanguage: {language}  •  Level: {level}", "Storie: {story}\nTaal: {language}  •  Vlak: {level}"},
    {"Loaded story: {name}", "Gelaaide storie: {name}"},
    {"Select language, {level}, and story from the dropdown below, then load the built-in files.", "Kies die taal, {level} en storie in die keuselys hieronder, en laai dan die ingeboude lêers."},
    {"Saving as a tracked institution override for {source}. This will be logged for super-user review.", "Word gestoor as ’n nagespoorde vervanging deur die instelling vir {source}. Dit word aangeteken vir hersiening deur ’n supergebruiker."},
    {"Comprehension Questions", "Begripsvrae"},
    {"Add Question", "Voeg vraag by"},
    {"+ Add Question", "+ Voeg vraag by"},
    {"No questions yet.", "Nog geen vrae nie."},
    {"Correct: {option}", "Korrek: {option}"},
    {"Built-In Story Picker", "Kieser vir ingeboude stories"},
    {"No built-in stories found for this language and level.", "Geen ingeboude stories vir hierdie taal en vlak gevind nie."},
    {"Reveal Source Files", "Wys die bronlêers"},
    {"Load Selected Built-In Story", "Laai die gekose ingeboude storie"},
    {"Choose a shipped story for {language} {level}, then load .TXT, .BGP, and .SPL.", "Kies ’n ingeboude storie vir {language} {level}, en laai dan .TXT, .BGP en .SPL."},
    {"Edit Question", "Wysig vraag"},
    {"Question prompt", "Vraagteks"},
    {"Option {letter}", "Opsie {letter}"},
    {"Correct option", "Korrekte opsie"},
    {"Explanation (optional)", "Verduideliking (opsioneel)"},
    {"Save", "Stoor"},
    {"Please add a prompt and at least 2 options", "Voeg asseblief ’n vraagteks en minstens 2 opsies by"},
};
// Readers loop from 0 up to this count and look for no end marker, so the array must not get a
// closing null row: it would be counted and indexed under an empty key. Dividing the array's bytes
// by one row's bytes gives the number of rows, whatever the length of the strings, since a row
// holds just two pointers. With 8-byte pointers a row is 16 bytes, so ten rows would give 160 / 16
// = 10. The value is a compile-time constant, so it is ready even if a table is first read during
// static initialisation.
const int kStoryRowCount = int(sizeof(kStoryRows) / sizeof(kStoryRows[0]));

} // namespace family_copy_rows
