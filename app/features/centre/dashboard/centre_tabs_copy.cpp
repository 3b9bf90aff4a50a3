/*
 * Keeps the wording of the Students and Roster tabs as rows of key, English text and Afrikaans
 * text, and answers requests for one of them. The rows are turned into a lookup table the first
 * time a text is asked for, and that one table then serves the later requests. A request passes
 * through two steps: the key and language choose a wording, then the caller's values fill its
 * placeholders. Callers that have a widget rather than a language code take one extra step in
 * front, which reads the language from the widget and joins the same path.
 */
#include "features/centre/dashboard/centre_tabs_copy.h"

#include "kit/ui/language_reread.h"

namespace {
// Column order is key, English, Afrikaans, and swapping the last two still compiles. Dotted keys
// such as "roster.today" are identifiers, so their English can be reworded freely. Where the key
// is itself English, as in "Mon" or "Approved", callers pass that text, so the first column must
// keep matching what they hold, including the curly apostrophe in "Can’t" and the long dash in
// "Offline mode —". Placeholder names must be the same in both languages, because one set of
// values fills either: start 08:00 and minutes 30 give "Roster time: 08:00 • 30 mins" or
// "Roostertyd: 08:00 • 30 min."
constexpr detail::CopyRow kRows[] = {
    {"students.intro",
     "These students are synced with your Zentaro admin app. To create new students you must create them in the Zentaro app.",
     "Hierdie leerders word met jou Zentaro-adminprogram gesinkroniseer. Nuwe leerders moet jy in die Zentaro-program skep."},
    {"students.empty", "No linked students found. Please link the parent/guardian to a student in Zentaro admin.",
     "Geen gekoppelde leerders gevind nie. Koppel asseblief die ouer/voog aan ’n leerder in Zentaro-admin."},
    {"students.search", "Search Student", "Soek leerder"},
    {"students.refresh", "Refresh from Zentaro", "Verfris uit Zentaro"},
    {"students.loading", "Loading students", "Leerders word gelaai"},
    {"students.number", "Student #: {number}", "Leerder #: {number}"},
    {"students.levelNotSet", "Level: Not set", "Vlak: Nie gestel nie"},
    {"students.story", "Story: {story}", "Storie: {story}"},
    {"students.speed", "Speed: {speed} WPM", "Spoed: {speed} WPM"},
    {"students.notSet", "Not set", "Nie gestel nie"},
    {"students.speedNotSet", "Speed: Not set", "Spoed: Nie gestel nie"},
    {"students.scheduled", "Scheduled {slot}", "Geskeduleer {slot}"},
    {"students.unnamed", "Student", "Leerder"},
    {"students.online", "Online", "Aanlyn"},
    {"students.homeLessons", "CAN RECEIVE HOME LESSONS", "KAN TUISLESSE ONTVANG"},
    {"students.dashboard", "Dashboard", "Paneelbord"},
    {"students.evaluate", "Evaluate", "Evalueer"},
    {"students.delete", "Delete", "Skrap"},
    {"students.play", "Play", "Speel"},
    // The parts of a guardian's answer badge, as the roster names them in English.
    {"Home requested", "Home requested", "Tuis versoek"},
    {"Approved", "Approved", "Goedgekeur"},
    {"Parent: Attending", "Parent: Attending", "Ouer: Sal bywoon"},
    {"Parent: Can’t make it", "Parent: Can’t make it", "Ouer: Kan nie kom nie"},
    {"Parent: Home requested", "Parent: Home requested", "Ouer: Tuis versoek"},
    {"declined", "declined", "afgewys"},
    {"rejected", "rejected", "verwerp"},
    {"cancelled", "cancelled", "gekanselleer"},
    {"canceled", "canceled", "gekanselleer"},
    // The Roster tab. Weekday names and "Day" are keyed by the English text the board is given.
    {"roster.setTime", "Set Time", "Stel tyd"},
    {"roster.spaces", "Spaces", "Spasies"},
    {"roster.refresh", "Refresh roster", "Verfris rooster"},
    {"roster.generateWeek", "Generate Week", "Skep week"},
    {"roster.select", "Select", "Kies"},
    {"roster.done", "Done", "Klaar"},
    {"roster.doneCount", "Done ({count})", "Klaar ({count})"},
    {"roster.clear", "Clear", "Maak skoon"},
    {"roster.info",
     "Kestrova stores spaces, sessions and student slots in the shared Centre roster. Changes appear on other devices "
     "and in Parent after sync. Offline edits stay queued until connection returns.",
     "Kestrova bewaar spasies, sessies en leerderplekke in die gedeelde sentrumrooster. Veranderinge verskyn ná "
     "sinkronisering op ander toestelle en by Ouer. Vanlyn-wysigings wag in die ry totdat die verbinding terug is."},
    {"roster.timeHint", "Roster time controls only the start time and slot duration.",
     "Roostertyd bepaal net die begintyd en hoe lank ’n gleuf duur."},
    {"roster.time", "Roster time: {start} • {minutes} mins", "Roostertyd: {start} • {minutes} min."},
    {"roster.loadingSpaces", "Loading timetable spaces and sessions...", "Rooster se spasies en sessies word gelaai..."},
    {"roster.failed", "Roster failed to build. Check logs.", "Die rooster kon nie gebou word nie. Kyk in die logboeke."},
    {"roster.unplaced", "{count} saved bookings have an invalid time. Check the slot times.",
     "{count} gestoorde besprekings het ’n ongeldige tyd. Kyk na die gleuftye."},
    {"roster.week", "Week {number}", "Week {number}"},
    {"Space", "Space", "Spasie"},
    {"roster.edit", "Edit", "Wysig"},
    {"Mon", "Mon", "Ma"},
    {"Tue", "Tue", "Di"},
    {"Wed", "Wed", "Wo"},
    {"Thu", "Thu", "Do"},
    {"Fri", "Fri", "Vr"},
    {"Sat", "Sat", "Sa"},
    {"Sun", "Sun", "So"},
    {"Monday", "Monday", "Maandag"},
    {"Tuesday", "Tuesday", "Dinsdag"},
    {"Wednesday", "Wednesday", "Woensdag"},
    {"Thursday", "Thursday", "Donderdag"},
    {"Friday", "Friday", "Vrydag"},
    {"Saturday", "Saturday", "Saterdag"},
    {"Sunday", "Sunday", "Sondag"},
    {"Day", "Day", "Dag"},
    {"roster.today", "Today", "Vandag"},
    {"roster.previousDay", "Previous day", "Vorige dag"},
    {"roster.nextDay", "Next day", "Volgende dag"},
    {"roster.session", "Session", "Sessie"},
    {"roster.sessionOf", "Session {at}/{count} • {range}", "Sessie {at}/{count} • {range}"},
    {"roster.now", "Now", "Nou"},
    {"roster.previousSession", "Previous session", "Vorige sessie"},
    {"roster.nextSession", "Next session", "Volgende sessie"},
    {"roster.noSession", "No session", "Geen sessie"},
    {"roster.useSelected", "Use selected ({count})", "Gebruik gekose ({count})"},
    {"roster.catchup", "Catch-Up", "Inhaalwerk"},
    {"roster.home", "Do-At-Home", "Doen tuis"},
    {"roster.remove", "Remove", "Verwyder"},
    {"roster.full", "This slot is full.", "Hierdie gleuf is vol."},
    {"roster.add", "Add", "Voeg by"},
    {"roster.addStudents", "Add students", "Voeg leerders by"},
    {"roster.addSession", "Add session", "Voeg sessie by"},
    {"roster.changeSession", "Change session", "Verander sessie"},
    {"roster.special", "Special Session", "Spesiale sessie"},
    {"roster.noStudents", "No students scheduled", "Geen leerders geskeduleer nie"},
    {"roster.noStudentsInSession", "No students scheduled in this session.",
     "Geen leerders is in hierdie sessie geskeduleer nie."},
    {"roster.noSessions", "No sessions available for this day.", "Geen sessies is vir hierdie dag beskikbaar nie."},
    {"roster.noSessionLinked", "No session linked yet", "Nog geen sessie gekoppel nie"},
    // The roster's slot sheets.
    {"roster.addSearch", "Search by name or number", "Soek op naam of nommer"},
    {"roster.remaining", "Remaining: {count}", "Oor: {count}"},
    {"roster.cancel", "Cancel", "Kanselleer"},
    {"roster.addToSlot", "Add to Slot", "Voeg by gleuf"},
    {"roster.linkedSpace", "Linked teaching space: {space}", "Gekoppelde onderrigspasie: {space}"},
    {"roster.currentSession", "Current session: {session}", "Huidige sessie: {session}"},
    {"roster.noSessionsForSpace", "No sessions yet for this teaching space.",
     "Nog geen sessies vir hierdie onderrigspasie nie."},
    {"roster.createSessionForSlot", "Create Session For This Slot", "Skep ’n sessie vir hierdie gleuf"},
    {"roster.clearSlotSession", "Clear Slot Session", "Maak gleufsessie skoon"},
    {"roster.spaceIntro",
     "Each space has its own times, colour, sessions and students. Choose a space, add its sessions, then place "
     "students in those sessions.",
     "Elke spasie het sy eie tye, kleur, sessies en leerders. Kies ’n spasie, voeg sy sessies by en plaas dan "
     "leerders in daardie sessies."},
    {"roster.selectedSpace", "Selected space: {space}", "Gekose spasie: {space}"},
    {"roster.noSpaces", "No teaching spaces yet. Create one first.", "Nog geen onderrigspasies nie. Skep eers een."},
    {"roster.createSpace", "Create teaching space", "Skep onderrigspasie"},
    {"roster.timeIntroSpace", "This timing belongs to {space} and controls that space's roster slots.",
     "Hierdie tydsindeling behoort aan {space} en bepaal daardie spasie se roostergleuwe."},
    {"roster.timeIntroCentre", "This roster timing is centre-wide until you link it to a teaching space.",
     "Hierdie roostertye geld vir die hele sentrum totdat jy dit aan ’n onderrigspasie koppel."},
    {"roster.startTime", "Start time", "Begintyd"},
    {"roster.duration", "Duration (minutes)", "Duur (minute)"},
    {"roster.colourPreview", "Colour preview", "Kleurvoorskou"},
    {"roster.specialIntro", "Add special sessions like breaks, preps, teatime and we will add it to your roster.",
     "Voeg spesiale sessies soos pouses, voorbereiding en teetyd by, en ons sit dit in jou rooster."},
    {"roster.noSpecials", "No special sessions added yet.", "Nog geen spesiale sessies bygevoeg nie."},
    {"roster.addSpecial", "Add Special Session", "Voeg spesiale sessie by"},
    {"roster.saveTime", "Save Roster Time", "Stoor roostertyd"},
    {"roster.delete", "Delete", "Skrap"},
    // The time sheet's field errors, as it names them in English.
    {"Use HH:mm", "Use HH:mm", "Gebruik HH:mm"},
    {"Enter a duration", "Enter a duration", "Voer ’n duur in"},
    // The dashboard's notices, kept in English.
    {"Offline mode — showing last synced students.", "Offline mode — showing last synced students.",
     "Vanlynmodus — die laaste gesinkroniseerde leerders word gewys."},
    {"No students linked to this guardian account online yet.", "No students linked to this guardian account online yet.",
     "Nog geen leerders is aanlyn aan hierdie voogrekening gekoppel nie."},
};
} // namespace

namespace CentreTabsCopy {

// Hands out the table by reference, so callers share one object and nothing is copied. The
// reference stays good until the program's static objects are destroyed. Both text functions end
// up here, so a row added above is available to them without any other change in this file.
const detail::OrderedCopyTable &table()
{
    // A static inside the function is built when control first reaches this line, not while the
    // program loads, so code that runs during start-up can ask for a text without depending on the
    // order in which global objects are created. The language also guarantees that two threads
    // arriving together build it once, the second waiting for the first.
    static const detail::OrderedCopyTable built = detail::buildCopyTable(kRows);
    // The table is const and has no way to be refilled here, so a change to the rows needs a
    // rebuild of the program.
    return built;
}

// Takes the language as a code, for callers that already know it or have no widget at hand. The
// key may be a dotted identifier or one of the English texts used as keys: "roster.today" in "af"
// gives "Vandag", and "Mon" in "af" gives "Ma". The result is a separate string, so it can be kept
// or changed without touching the table.
QString text(const QString &key, const QString &language, const KestrovaCopy::Values &values)
{
    // The lookup has to come first, since it needs the key as the row spells it, with its
    // placeholders still open. Filling them afterwards also means that inserted values are never
    // looked up themselves: a story titled "Approved" stays "Approved" inside the Afrikaans
    // "Storie: {story}". For "roster.sessionOf" with at 2, count 5 and range 08:00, the English
    // result is "Session 2/5 • 08:00".
    return KestrovaCopy::format(table().lookup.text(key, language), values);
}

// The convenience form for code that paints or labels a widget. It returns plain text and leaves
// no tie to the widget, so a label set from it keeps its old wording after a language change until
// the caller asks again and sets it anew.
QString text(const QString &key, const QWidget *widget, const KestrovaCopy::Values &values)
{
    // The language is read afresh at each call and not remembered here. Passing it on to the
    // overload above keeps lookup and filling in one place, so both forms give the same wording
    // for the same language.
    return text(key, LanguageReread::languageOf(widget), values);
}

} // namespace CentreTabsCopy
