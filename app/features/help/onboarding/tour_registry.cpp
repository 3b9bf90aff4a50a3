/*
 * Holds the texts of the guided tours and answers lookups by action or by dashboard tab. The texts
 * are rows in definitions(), which on first use turns them into a table of TourDefinition values
 * that then stays unchanged. A step names its anchor by member pointer, so it is tied to a real
 * dashboard only when a definition's steps function is called with that dashboard's targets.
 * entryFor and allEntries build guide entries from the same table and add two actions that have no
 * steps here. The tab functions keep their own lists and use the table's tab numbers.
 */
#include "features/help/onboarding/tour_registry.h"

#include "features/help/support/yarla_icons.h"

#include <QHash>

// The general fallback, for steps with no closer explanation to give. It stands in steps of
// different tours, so its wording must not name a particular control.
const QString TourRegistry::kMissingControl = QStringLiteral(
    "This control is not visible on this screen yet. Close the guide and check the selected tab, expanded section or "
    "student list.");
// Used by the four student button steps (dashboard, evaluate, play, delete), which need a loaded
// learner that passes the search filter. The search and list steps keep the general text.
const QString TourRegistry::kMissingStudentAction = QStringLiteral(
    "No student action is visible. Close the guide, check the search filter and wait for a learner to load, then open "
    "this guide again.");
// Used by the Edit and Play steps of the roster tour, since a row has those buttons only when it
// holds a learner. The later roster steps go back to the general text.
const QString TourRegistry::kMissingRosterLearner = QStringLiteral(
    "No learner row is visible for this day/session. Choose a roster with an assigned learner, then reopen this guide.");
// Used by the start-lesson and view-report steps of the catch-up tour, whose buttons sit on rows;
// an empty section is a normal state there, not a failure.
const QString TourRegistry::kMissingSectionRow = QStringLiteral(
    "This action appears only when this section contains a matching lesson. An empty section has no row to highlight.");
// Used only by the first step of the home-lesson tour. It says that the guide changes nothing,
// because that step speaks of saving and sending.
const QString TourRegistry::kMissingEditRow = QStringLiteral(
    "Choose a day with an assigned learner to reveal Edit. The guide does not add a student or send a lesson.");

namespace {

// Lets the rows below hold a plain value for a picture; tourIcon turns it into a QIcon when the
// table, a plain entry or an area summary is built. A new value needs its own case there.
enum class TourIcon
{
    sync,
    outgoingMail,
    schedule,
    groups,
    assignmentDone,
    pdf,
    assessment,
    stories,
    person,
    explore,
    help,
};

// Keeps no icon between calls. The literals hold non-ASCII glyphs, so the compiler has to read
// this source as UTF-8 or the icons would show other characters.
QIcon tourIcon(TourIcon icon)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a value added to TourIcon without a case.
    switch (icon) {
    case TourIcon::sync:
        return yarlaGlyphIcon(QStringLiteral("⟳"));
    case TourIcon::outgoingMail:
        return yarlaGlyphIcon(QStringLiteral("✉"));
    case TourIcon::schedule:
        return yarlaGlyphIcon(QStringLiteral("◷"));
    case TourIcon::groups:
        return yarlaGlyphIcon(QStringLiteral("☺"));
    case TourIcon::assignmentDone:
        return yarlaGlyphIcon(QStringLiteral("✓"));
    case TourIcon::pdf:
        return yarlaGlyphIcon(QStringLiteral("PDF"));
    case TourIcon::assessment:
        return yarlaGlyphIcon(QStringLiteral("▤"));
    case TourIcon::stories:
        return yarlaGlyphIcon(QStringLiteral("✎"));
    case TourIcon::person:
        return yarlaGlyphIcon(QStringLiteral("☻"));
    case TourIcon::explore:
        return yarlaIcon(YarlaIcon::explore);
    case TourIcon::help:
        return yarlaGlyphIcon(QStringLiteral("?"));
    }
    // Reached only by a value outside the enumerators above; the caller then gets a null icon,
    // which draws nothing.
    return QIcon();
}

// One step of a tour as written: the anchor it points at and its texts.
struct TourStepText
{
    // A pointer to a member, not a target: it says which field to read, so the rows can exist
    // before any dashboard does. With &DashboardTourTargets::rosterSlot here, binding reads
    // targets.rosterSlot. Two steps may name the same field, as both steps of the roster sync tour
    // do.
    CoachmarkTarget DashboardTourTargets::*target;
    QString title;
    QString body;
    // Where the information comes from; nullopt when the step makes no such statement. It shares
    // its type with tip, and the rows fill both by position, so swapping them compiles and puts
    // each text in the wrong place.
    std::optional<QString> source;
    std::optional<QString> tip;
    // Belongs to the step and not to the anchor, so two tours may explain the same missing control
    // differently: rosterEditButton has kMissingEditRow in the home-lesson tour and
    // kMissingRosterLearner in the roster tour.
    QString missing;
};

// One tour as written, before its icon is made and its steps are tied to a dashboard. Rows are
// filled by position, so a new field belongs at the end or in every row; title and description
// have the same type and would swap unnoticed.
struct TourText
{
    YarlaMenuAction action;
    QString title;
    QString description;
    TourIcon icon;
    // Index of the dashboard tab the tour belongs to, in the numbering of the switches at the end:
    // 0 roster, 1 students, 2 catch up, 3 reports, 4 story builder. Tours may share a tab;
    // readingReports and evaluate both have 3.
    int tab;
    // Extra words copied to the definition beside the title and description. Only rosterSync and
    // homeLessons give some, among them the Dutch rooster and huiswerk; the other rows pass an
    // empty list.
    QStringList keywords;
    // Order matters: steps are bound in the order written, and the texts lean on it, as when the
    // roster tour sets day and space before it speaks of slots and learners.
    QList<TourStepText> steps;
};

// Gives the one table behind definitionFor and, through it, entryFor and allEntries. It comes back
// by const reference, so callers can't alter it and the addresses of its values stay good.
const QHash<YarlaMenuAction, TourDefinition> &definitions()
{
    // A local static runs this lambda once, at the first call, and C++ lets one thread do so while
    // others wait. Building at the first call and not at program load also means that the icons
    // are made after the application has started, provided no global object asks for a tour.
    static const QHash<YarlaMenuAction, TourDefinition> table = [] {
        // The rows go away when the lambda returns; what lives on is copied out in the loop below.
        // Their order has no effect, because the result is a hash and allEntries sets its own
        // order. The wording is fixed here and does not pass through the copy lookup that the
        // welcome uses. fullTour and studentDashboard have no row, which is why plainEntry exists.
        const QList<TourText> texts{
        {YarlaMenuAction::rosterSync, QStringLiteral("Roster sync & weekly schedule"),
         QStringLiteral("Keep spaces, sessions and times consistent across devices; preview and download the weekly roster."),
         TourIcon::sync, 0, {QStringLiteral("offline"), QStringLiteral("sync"), QStringLiteral("Zentaro"), QStringLiteral("mismatch"), QStringLiteral("calendar"), QStringLiteral("PDF"), QStringLiteral("download"), QStringLiteral("rooster")},
         {
          TourStepText{&DashboardTourTargets::rosterSpaceButton, QStringLiteral("One shared Centre roster"),
                       QStringLiteral("Create teaching spaces, sessions and student placements in Kestrova. Other devices and Parent read the shared Centre roster after sync. Zentaro student records and assessment links remain separate from roster placement."),
                       std::nullopt, QStringLiteral("If devices differ, check the centre, day and teaching space, then Reload while online. Keep offline edits and app data; do not recreate students."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterSpaceButton, QStringLiteral("Take the weekly schedule with you"),
                       QStringLiteral("Open the weekly roster preview for the linked teaching space, check its days and sessions, then choose Download PDF. In Parent, My Team Calendar offers My Team Schedule plus Google, iPhone and calendar-file exports."),
                       std::nullopt, QStringLiteral("Calendar exports create dated copies. Later edits in Kestrova do not automatically update Google or iPhone copies."), TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::homeLessons, QStringLiteral("Send the saved lesson home"),
         QStringLiteral("Preserve language, stories, speeds and activities in the parent lesson; check parent links and returned results."),
         TourIcon::outgoingMail, 0, {QStringLiteral("payload"), QStringLiteral("settings"), QStringLiteral("parent"), QStringLiteral("homework"), QStringLiteral("Kid Mode"), QStringLiteral("notification"), QStringLiteral("finished"), QStringLiteral("huiswerk")},
         {
          TourStepText{&DashboardTourTargets::rosterEditButton, QStringLiteral("Prepare the exact lesson"),
                       QStringLiteral("Open Edit for the correct learner. Check language, selected story, activity choices, speeds and other lesson settings. Send home lesson saves the setup and sends a snapshot; changing the dashboard later does not rewrite an assignment already sent."),
                       std::nullopt, QStringLiteral("Wait for the sent confirmation. To send a revised setup, save and send fresh work, then open the current assignment in Parent / Kid Mode."), TourRegistry::kMissingEditRow},
          TourStepText{&DashboardTourTargets::rosterDoAtHomeButton, QStringLiteral("Check the parent connection and follow completion"),
                       QStringLiteral("The home-lesson badge means a linked parent has signed in; it does not mean the parent is online right now. A missing parent-link message needs the correct linked account, not a duplicate learner. Once the parent finishes and syncs, check Catch Up and Notifications for returned work."),
                       std::nullopt, QStringLiteral("If a lesson will not open or its setup differs, keep saved progress and note the app versions and message without learner details."), TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::connectedData, QStringLiteral("Zentaro & Kestrova"),
         QStringLiteral("Understand account records, lesson data, sync and parent links."),
         TourIcon::sync, 1, {},
         {
          TourStepText{&DashboardTourTargets::studentsSearch, QStringLiteral("Find the right learner first"),
                       QStringLiteral("For a Zentaro-connected centre, the signed-in role and centre determine which students are fetched. A parent account sees linked children; staff use their permitted centre view. Search narrows the current list."),
                       QStringLiteral("Connected account records, with shared and offline Kestrova copies. Other tenants may use another provider."), QStringLiteral("Create or correct a Zentaro student/guardian link in Zentaro admin, then refresh. Searching cannot create a missing link."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::studentsList, QStringLiteral("Records and learning have different jobs"),
                       QStringLiteral("Zentaro-connected records identify the learner and centre. Kestrova prepares lessons, runs activities and keeps learning results. The app also syncs lesson settings and shared roster data."),
                       QStringLiteral("A saved local copy can keep working while a remote refresh is unavailable."), QStringLiteral("Check offline/sync messages before assuming another device has the latest changes."), TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::roster, QStringLiteral("Roster"),
         QStringLiteral("Choose a day and teaching space, place learners, then manage missed or home lessons."),
         TourIcon::schedule, 0, {},
         {
          TourStepText{&DashboardTourTargets::rosterDayPicker, QStringLiteral("Set the day for your crew"),
                       QStringLiteral("Tap the date to choose a day; the arrows move between days. The selected date determines which dated lesson slots and assignments you are looking at."),
                       std::nullopt, QStringLiteral("Check this before moving a learner. A change for Monday is not a change for every weekday."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterSpaceButton, QStringLiteral("Choose the teaching space"),
                       QStringLiteral("Space opens the teaching-space setup/selection. The linked space determines the roster context and its teaching sessions."),
                       QStringLiteral("Kestrova stores teaching spaces, sessions and dated student placements in the shared Centre roster. Zentaro schedule imports no longer overwrite those placements."), QStringLiteral("Creating or editing a space changes real setup. This guide only highlights the control."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterSlot, QStringLiteral("Give each learner a landing spot"),
                       QStringLiteral("Each slot has a time, capacity and student list. Use its add-person button to choose a learner, or move an existing learner to another slot."),
                       QStringLiteral("Kestrova reads the selected day/space schedule and keeps assignments in its roster workflow."), QStringLiteral("The session button chooses the session for a slot; the add-person button chooses a learner."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterEditButton, QStringLiteral("Prepare this learner’s lesson"),
                       QStringLiteral("Edit opens the student dashboard for this row: story, language, speeds, activities, results and home-learning tools."),
                       std::nullopt, QStringLiteral("A row must contain a learner before its Edit and Play buttons exist."), TourRegistry::kMissingRosterLearner},
          TourStepText{&DashboardTourTargets::rosterPlayButton, QStringLiteral("Launch from the roster"),
                       QStringLiteral("Play starts this learner’s lesson with the saved setup. A home lesson badge appears when a linked parent has signed in to Kestrova."),
                       std::nullopt, QStringLiteral("Use Edit first when you need to change the setup."), TourRegistry::kMissingRosterLearner},
          TourStepText{&DashboardTourTargets::rosterCatchupButton, QStringLiteral("A missed lesson needs a plan"),
                       QStringLiteral("Move a learner to Catch Up when the centre needs to track a class lesson still to be done. Follow it in To do in class on the Catch Up tab."),
                       std::nullopt, QStringLiteral("Catch-up tracking and the normal roster are separate. Check the confirmation after a move."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterDoAtHomeButton, QStringLiteral("Send the adventure home"),
                       QStringLiteral("Do At Home creates the home-workflow assignment for the selected learner. Parents open the linked child’s assigned lesson in Kid Mode. After completion syncs, review the returned work in Catch Up and Notifications."),
                       QStringLiteral("The connected learner/guardian relationship identifies the home-learning account."), QStringLiteral("Check the learner and lesson setup before assigning work."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::rosterRemoveButton, QStringLiteral("Remove a slot assignment"),
                       QStringLiteral("Remove takes the learner out of this selected roster placement. It is different from deleting the student record."),
                       std::nullopt, QStringLiteral("Check the selected day, time and learner first."), TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::students, QStringLiteral("Students"),
         QStringLiteral("Search learners and understand each Dashboard, Evaluate, Play and Delete action."),
         TourIcon::groups, 1, {},
         {
          TourStepText{&DashboardTourTargets::studentsSearch, QStringLiteral("Find your explorer"),
                       QStringLiteral("Search narrows the current student list. Refresh asks the connected service for current records; an offline message means saved records are being shown."),
                       QStringLiteral("Zentaro for a connected centre, or the active tenant’s configured provider."), QStringLiteral("If a learner is missing, check the account/centre link and search filter before creating a duplicate."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::studentDashboardButton, QStringLiteral("Open the learner’s mission control"),
                       QStringLiteral("Dashboard opens this learner’s settings, progress, report card and home-learning tools."),
                       std::nullopt, QStringLiteral("Use it to prepare the next lesson before pressing Play."), TourRegistry::kMissingStudentAction},
          TourStepText{&DashboardTourTargets::studentEvaluateButton, QStringLiteral("Start an assessment"),
                       QStringLiteral("Evaluate opens this learner’s assessment workflow. It does not publish a parent report just by opening it."),
                       std::nullopt, QStringLiteral("Formal assessments and game/lesson scores are different records."), TourRegistry::kMissingStudentAction},
          TourStepText{&DashboardTourTargets::studentPlayButton, QStringLiteral("Start with the saved setup"),
                       QStringLiteral("Play launches the learner’s saved lesson configuration. A home lesson badge appears when a linked parent has signed in to Kestrova."),
                       std::nullopt, QStringLiteral("For different story, speed or activities, change the student dashboard setup first."), TourRegistry::kMissingStudentAction},
          TourStepText{&DashboardTourTargets::studentDeleteButton, QStringLiteral("Know what Delete actually removes"),
                       QStringLiteral("After confirmation, this action deletes the local student record and reloads the list. It is not a Zentaro enrolment-deletion control. A still-linked remote learner can appear again after refresh."),
                       QStringLiteral("The local app record and the connected account record are separate."), QStringLiteral("Ask your centre administrator to correct the source record if the learner should no longer belong to the centre."), TourRegistry::kMissingStudentAction},
         }},
        {YarlaMenuAction::catchup, QStringLiteral("Catch Up & Home Lessons"),
         QStringLiteral("Track outstanding and completed class/home work without confusing the two."),
         TourIcon::assignmentDone, 2, {},
         {
          TourStepText{&DashboardTourTargets::catchupClassTodo, QStringLiteral("A second chance in class"),
                       QStringLiteral("To do in class lists outstanding centre catch-up assignments, across dates. Check the assigned date and lesson before starting."),
                       QStringLiteral("Kestrova’s class catch-up workflow."), QStringLiteral("No rows means no outstanding class assignments, not a broken Play button."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::catchupStartLessonButton, QStringLiteral("Start the catch-up lesson"),
                       QStringLiteral("Start class lesson opens the learner’s lesson with the catch-up assignment attached. Complete and finish the lesson so its workflow can update."),
                       std::nullopt, QStringLiteral("This button appears on an outstanding class row. It is not shown on an empty list."), TourRegistry::kMissingSectionRow},
          TourStepText{&DashboardTourTargets::catchupClassDone, QStringLiteral("Class work that came back"),
                       QStringLiteral("Completed in class contains completed centre catch-up work. Review it before clearing it from the workflow list."),
                       std::nullopt, QStringLiteral("There is no separate Mark Done button on this board; completion comes from the lesson workflow."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::catchupHomeTodo, QStringLiteral("Waiting for the home adventure"),
                       QStringLiteral("To do at home contains assigned parent-app lessons that have not been submitted as complete."),
                       QStringLiteral("Kestrova home tasks for the linked learner/parent."), QStringLiteral("Sending a lesson is not the same as the parent finishing it."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::catchupHomeDone, QStringLiteral("Home work returned to the centre"),
                       QStringLiteral("Completed at home lists lessons submitted from the parent app. A saved/offline notice means this device may not have the latest completions yet."),
                       std::nullopt, QStringLiteral("Refresh when connected, then use View report to review what is available."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::catchupViewReportButton, QStringLiteral("Read the learner’s report"),
                       QStringLiteral("View report opens the learner’s report workspace. It is a learner report link, not a guarantee that every score is for this one assignment."),
                       std::nullopt, QStringLiteral("Student details opens the dashboard. Clear from list removes workflow clutter; it does not mean redo the lesson."), TourRegistry::kMissingSectionRow},
         }},
        {YarlaMenuAction::readingReports, QStringLiteral("Reading Reports"),
         QStringLiteral("Find reports and understand draft, published and parent-visible states."),
         TourIcon::pdf, 3, {},
         {
          TourStepText{&DashboardTourTargets::reportSearch, QStringLiteral("Find the learning story"),
                       QStringLiteral("Search the centre’s existing reading reports by the supported student/title fields."),
                       QStringLiteral("Reports created in Kestrova’s reporting workflow."), QStringLiteral("A learner’s latest game score does not automatically create a new reading report."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::reportFilters, QStringLiteral("Choose which reports to see"),
                       QStringLiteral("Use status, type and date filters to narrow the list. A filter can hide an otherwise valid report."),
                       std::nullopt, QStringLiteral("Clear restrictive filters if a report appears to be missing."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::reportSelectMode, QStringLiteral("Select before you act"),
                       QStringLiteral("Select mode enables batch report actions. Check the selected reports before publishing, sharing, archiving or deleting."),
                       std::nullopt, QStringLiteral("The guide never runs a bulk action for you."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::reportSharing, QStringLiteral("Make sharing intentional"),
                       QStringLiteral("Parents see a report only when it is published and visible to parents. A draft is not a shared report."),
                       std::nullopt, QStringLiteral("Review the content and recipient before publishing or sharing."), TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::evaluate, QStringLiteral("Report Card Records"),
         QStringLiteral("Review saved assessments and check their report-card sync status."),
         TourIcon::assessment, 3, {},
         {
          TourStepText{&DashboardTourTargets::evaluationSearch, QStringLiteral("Find a saved assessment"),
                       QStringLiteral("Search the centre’s evaluation records for the learner or assessment path."),
                       QStringLiteral("Completed assessments from the Kestrova evaluation workflow."), std::nullopt, TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::evaluationFilters, QStringLiteral("Which assessments need attention?"),
                       QStringLiteral("Filter by assessment path, date and sync status. The displayed sync state is separate from whether the evaluation exists locally."),
                       std::nullopt, QStringLiteral("A local result is not proof that Zentaro has received the latest report-card update."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::evaluationSelectMode, QStringLiteral("Choose assessment records carefully"),
                       QStringLiteral("Select mode exposes batch actions, including deletion. Check every selected record before using a destructive action."),
                       std::nullopt, QStringLiteral("This guide explains the control without changing assessment records."), TourRegistry::kMissingControl},
          TourStepText{&DashboardTourTargets::evaluationActions, QStringLiteral("Review before sharing"),
                       QStringLiteral("Use a saved evaluation’s actions to review/update report-card information, then prepare the reading report parents should see."),
                       QStringLiteral("Assessment records, report-card updates and published reading reports are separate steps."), std::nullopt, TourRegistry::kMissingControl},
         }},
        {YarlaMenuAction::uploadStories, QStringLiteral("Story Builder"),
         QStringLiteral("Create centre reading text, spelling lists and comprehension questions."),
         TourIcon::stories, 4, {},
         {
          TourStepText{&DashboardTourTargets::storyBuilderButton, QStringLiteral("Write a new adventure"),
                       QStringLiteral("Story Builder opens the centre story workspace. Choose language and level, then create or edit a story with its text, spelling words and comprehension questions."),
                       QStringLiteral("Centre-authored Kestrova content, separate from Zentaro student/account records."), QStringLiteral("Save the story before expecting it in a learner’s story selection. The editor has its own help guides."), TourRegistry::kMissingControl},
         }},
        };
        QHash<YarlaMenuAction, TourDefinition> built;
        // Traced for the catch-up row: action catchup becomes the key, assignmentDone becomes a
        // QIcon, tab 2 goes to tabIndex, the empty keyword list is copied and the six steps go
        // into the function stored in steps.
        for (const TourText &text : texts) {
            TourDefinition definition;
            definition.action = text.action;
            definition.title = text.title;
            definition.description = text.description;
            definition.icon = tourIcon(text.icon);
            definition.tabIndex = text.tab;
            definition.keywords = text.keywords;
            // Captures its own copy of the steps, because text refers to the local rows and a
            // reference would dangle once the table is built; QList shares its data, so the copy
            // is cheap. The function keeps no targets between calls and returns a new list each
            // time, so a caller whose dashboard was rebuilt can call it again with the new
            // targets.
            definition.steps = [steps = text.steps](const DashboardTourTargets &targets) {
                QList<CoachmarkStep> bound;
                // Keeps the written order and drops nothing: a step is added even when its target
                // is not available, and its missing text goes along for that case. The roster tour
                // therefore yields eight steps whatever the dashboard holds.
                for (const TourStepText &step : steps) {
                    CoachmarkStep coachmark;
                    coachmark.targetKey = targets.*(step.target);
                    coachmark.title = step.title;
                    coachmark.body = step.body;
                    coachmark.source = step.source;
                    coachmark.tip = step.tip;
                    coachmark.missingText = step.missing;
                    bound.append(coachmark);
                }
                return bound;
            };
            // insert replaces an existing value for the same key, so a second row with the same
            // action would silently drop the first tour. The nine rows have nine different
            // actions.
            built.insert(text.action, definition);
        }
        return built;
    }();
    return table;
}

// Makes the entry for an action that has a place in the guide but no row in the table. It sets the
// action, title, description and icon, and no tab or steps.
YarlaGuideEntry plainEntry(YarlaMenuAction action)
{
    YarlaGuideEntry entry;
    entry.action = action;
    // Anything but studentDashboard gets the full-tour wording, fullTour or not, so callers must
    // pass only these two. entryFor checks that before it calls.
    if (action == YarlaMenuAction::studentDashboard) {
        entry.title = QStringLiteral("Student Dashboard");
        entry.description = QStringLiteral("Open a student profile and learn the dashboard, lesson settings, report card "
                                           "tools, and home-learning actions.");
        entry.icon = tourIcon(TourIcon::person);
    } else {
        entry.title = QStringLiteral("Full Centre Tour");
        entry.description =
            QStringLiteral("Take a guided walk through the main institution screens from roster to reports.");
        entry.icon = tourIcon(TourIcon::explore);
    }
    return entry;
}

} // namespace

// The pointer leads into the static table: the caller must not delete it and may keep it while the
// program runs. Null means that the action has no tour written in the table, which is the normal
// answer for fullTour and studentDashboard, so test it before use.
const TourDefinition *TourRegistry::definitionFor(YarlaMenuAction action)
{
    const auto &table = definitions();
    const auto found = table.constFind(action);
    return found == table.cend() ? nullptr : &found.value();
}

// A row in the table wins over the plain entry. Thus roster gives its table texts,
// studentDashboard the plain ones, and an action known to neither gives nullopt.
std::optional<YarlaGuideEntry> TourRegistry::entryFor(YarlaMenuAction action)
{
    // The cast picks the YarlaGuideEntry part of the definition, and that part is copied into the
    // optional. The caller owns the copy, and what TourDefinition adds stays in the table.
    if (const TourDefinition *definition = definitionFor(action))
        return static_cast<const YarlaGuideEntry &>(*definition);
    if (action == YarlaMenuAction::studentDashboard || action == YarlaMenuAction::fullTour)
        return plainEntry(action);
    return std::nullopt;
}

// Lists the entries in the order written here, since a hash has no dependable order. Writing a new
// row in the table is not enough for it to appear: the action has to be added to this list too.
QList<YarlaGuideEntry> TourRegistry::allEntries()
{
    using A = YarlaMenuAction;
    QList<YarlaGuideEntry> entries;
    for (const A action : {A::fullTour, A::connectedData, A::roster, A::rosterSync, A::homeLessons, A::students,
                           A::studentDashboard, A::catchup, A::readingReports, A::evaluate, A::uploadStories}) {
        // An action without an entry is left out instead of adding an empty one. The eleven listed
        // here all resolve, nine from the table and two from plainEntry.
        if (const std::optional<YarlaGuideEntry> entry = entryFor(action))
            entries.append(*entry);
    }
    return entries;
}

// Picks a short, ordered list for one tab. For tabs 0 to 4 the first action is also the one that
// currentAreaForTab gives, so change both together. The actions need not belong to the tab: tab 0
// offers catchup, whose own tab is 2.
QList<YarlaMenuAction> TourRegistry::recommendedActionsForTab(int tab)
{
    using A = YarlaMenuAction;
    switch (tab) {
    case 0:
        return {A::roster, A::homeLessons, A::rosterSync, A::catchup, A::fullTour};
    case 1:
        return {A::students, A::studentDashboard, A::fullTour};
    case 2:
        return {A::catchup, A::students, A::fullTour};
    case 3:
        return {A::readingReports, A::evaluate, A::studentDashboard};
    case 4:
        return {A::uploadStories, A::fullTour};
    // Takes in any other number, such as -1 or 5, so the result is never empty.
    default:
        return {A::fullTour};
    }
}

// The result is filled by position: title, description, icon, then the action that explains the
// tab. The wording is separate from the tours' own descriptions, so editing one leaves the other
// as it was.
YarlaAreaSummary TourRegistry::currentAreaForTab(int tab)
{
    using A = YarlaMenuAction;
    switch (tab) {
    case 0:
        return {QStringLiteral("Roster"),
                QStringLiteral("Schedule the week, move students between lesson states, and keep the live timetable "
                               "organised."),
                tourIcon(TourIcon::schedule), A::roster};
    case 1:
        return {QStringLiteral("Students"),
                QStringLiteral("Find a student and use the row icons to open the dashboard, evaluate, delete, or play "
                               "the correct lesson."),
                tourIcon(TourIcon::groups), A::students};
    case 2:
        return {QStringLiteral("Catch Up"),
                QStringLiteral("Track missed lessons, home lessons, and completed online work in one place."),
                tourIcon(TourIcon::assignmentDone), A::catchup};
    // One area stands for two tours here. The action leads to readingReports, while the icon is
    // the one evaluate uses; evaluate itself is offered through recommendedActionsForTab.
    case 3:
        return {QStringLiteral("Reports & Report Card"),
                QStringLiteral("Manage reading reports, report-card records, parent sharing, and Zentaro-linked "
                               "assessment work."),
                tourIcon(TourIcon::assessment), A::readingReports};
    case 4:
        return {QStringLiteral("Story Builder"),
                QStringLiteral("Create local stories and guided reading content for your centre."),
                tourIcon(TourIcon::stories), A::uploadStories};
    // An unknown tab still gets a title, text and icon, but no action, so callers must test the
    // last field before they use it.
    default:
        return {QStringLiteral("Help Centre"),
                QStringLiteral("Choose any section below and Zode will guide you through it step by step."),
                tourIcon(TourIcon::help), std::nullopt};
    }
}
