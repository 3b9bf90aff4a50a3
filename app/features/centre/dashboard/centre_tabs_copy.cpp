#include "features/centre/dashboard/centre_tabs_copy.h"

#include "kit/ui/language_reread.h"

namespace {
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
    // The dashboard's notices, kept in English.
    {"Offline mode — showing last synced students.", "Offline mode — showing last synced students.",
     "Vanlynmodus — die laaste gesinkroniseerde leerders word gewys."},
    {"No students linked to this guardian account online yet.", "No students linked to this guardian account online yet.",
     "Nog geen leerders is aanlyn aan hierdie voogrekening gekoppel nie."},
};
} // namespace

namespace CentreTabsCopy {

const detail::OrderedCopyTable &table()
{
    static const detail::OrderedCopyTable built = detail::buildCopyTable(kRows);
    return built;
}

QString text(const QString &key, const QString &language, const KestrovaCopy::Values &values)
{
    return KestrovaCopy::format(table().lookup.text(key, language), values);
}

QString text(const QString &key, const QWidget *widget, const KestrovaCopy::Values &values)
{
    return text(key, LanguageReread::languageOf(widget), values);
}

} // namespace CentreTabsCopy
