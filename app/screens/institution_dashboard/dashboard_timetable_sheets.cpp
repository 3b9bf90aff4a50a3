/*
 * Works out what the class-session and teaching-space forms start with, saves what comes back from
 * them, and runs the setup sheet, the roster's default session and the session usage list. Values
 * flow from a timetable state and optional preset values into a form, through the dialogs, then as
 * trimmed fields to the timetable controller. The setup sheet leads back into the same coroutines
 * through its action callbacks. Since the object can be destroyed while a coroutine waits,
 * coroutines that touch its members after a wait hold a QPointer to it and test that pointer
 * first.
 */
#include "screens/institution_dashboard/dashboard_timetable_setup.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/timetable/timetable_popup_sheet.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "kit/ui/overlay_sheet.h"
#include "core/utils/json_read.h"

// The class-session and teaching-space sheets: the values they open with, and their saves through
// the centre's timetable controller; the timetable setup sheet, the roster's default session and
// where a session is used.

namespace {
// The roster timing profile, else the active one.
std::optional<TimetableProfile> sheetProfile(const InstitutionTimetableState &state)
{
    // Both sheets take their profile from here, so a new session and a new space start from the
    // same one. The active profile counts only when no roster timing profile is found.
    std::optional<TimetableProfile> profile = rosterTimingProfile(state);
    return profile ? profile : state.activeProfile();
}

// Picks the first value that is present, in the order option, record, profile, fallback. Present
// is not the same as non-empty: an empty name in the record still wins over the profile's name.
// With no option, a record of 60 and a profile of 30, the result is 60.
template<typename T>
T firstOf(const std::optional<T> &option, const std::optional<T> &fromRecord, const std::optional<T> &fromProfile,
          const T &fallback)
{
    if (option)
        return *option;
    if (fromRecord)
        return *fromRecord;
    if (fromProfile)
        return *fromProfile;
    return fallback;
}

// Reads one field through a member pointer and keeps "no record" apart from "empty field". An
// existing record gives a value whatever the field holds, so when a record is edited firstOf does
// not get as far as the profile or the fallback.
template<typename Record, typename Field>
std::optional<Field> fieldOf(const std::optional<Record> &record, Field Record::*member)
{
    return record ? std::optional<Field>((*record).*member) : std::nullopt;
}
} // namespace

// The state is held by reference and must outlive this object. No QObject parent is passed, so the
// owner has to delete it.
DashboardTimetableSetup::DashboardTimetableSetup(InstitutionDashboardState &state) : m_state(state) {}

DashboardTimetableSetup::~DashboardTimetableSetup() = default;

QColor DashboardTimetableSetup::parseHexColor(const QString &text)
{
    // The leading :: selects the free function. Without it the name would resolve to this static
    // member, which would call itself without end.
    return ::parseHexColor(text);
}

ClassSessionForm DashboardTimetableSetup::sessionSheetForm(const InstitutionTimetableState &state,
                                                           const SessionSheetOptions &options)
{
    const std::optional<TimetableProfile> profile = sheetProfile(state);
    const std::optional<ClassSessionSummary> &session = options.initialSession;
    ClassSessionForm form;
    // The same condition picks update or create in openSessionSheet, so the form's mode and the
    // later save agree.
    form.editing = session.has_value();
    form.name = firstOf(options.initialName, fieldOf(session, &ClassSessionSummary::name),
                        fieldOf(profile, &TimetableProfile::classSessionName), QStringLiteral("Kestrova"));
    form.code = firstOf(options.initialCode, fieldOf(session, &ClassSessionSummary::code),
                        fieldOf(profile, &TimetableProfile::classSessionCode), QStringLiteral("011"));
    // The fallback is written as qint64(45) because firstOf deduces one type from its four
    // arguments; a plain 45 is an int and would not compile beside the qint64 fields. The form
    // holds the number as text, which the save parses again.
    form.duration =
        QString::number(firstOf(options.initialDurationMinutes, fieldOf(session, &ClassSessionSummary::duration),
                                fieldOf(profile, &TimetableProfile::durationMinutes), qint64(45)));
    form.colour = firstOf(options.initialColour, fieldOf(session, &ClassSessionSummary::colour),
                          fieldOf(profile, &TimetableProfile::classSessionColour), QStringLiteral("#5FBF3F"));
    form.languageKey = firstOf(options.initialLanguageKey, fieldOf(session, &ClassSessionSummary::language),
                               fieldOf(profile, &TimetableProfile::languageKey), QStringLiteral("english"));
    form.levelCode = firstOf(options.initialLevelCode, fieldOf(session, &ClassSessionSummary::levelCode),
                             fieldOf(profile, &TimetableProfile::levelCode), QStringLiteral("grade 2"));
    form.spaces = state.dedupedTeachingSpaces();
    // Unlike firstOf, this chain skips blank slugs: a session slug of spaces gives way to the
    // profile's, then to the state's active space, then to the first space offered. A slug given
    // in the options is the exception and is taken as it stands, even when blank.
    QString space;
    if (options.initialTeachingSpaceSlug)
        space = *options.initialTeachingSpaceSlug;
    else if (session && !session->teachingSpaceSlug.trimmed().isEmpty())
        space = session->teachingSpaceSlug.trimmed();
    else if (profile && !profile->teachingSpaceSlug.trimmed().isEmpty())
        space = profile->teachingSpaceSlug.trimmed();
    else if (!state.activeTeachingSpaceSlug.value_or(QString()).trimmed().isEmpty())
        space = state.activeTeachingSpaceSlug->trimmed();
    else if (!form.spaces.isEmpty())
        space = form.spaces.first().slug;
    // Only a space the sheet offers can start chosen.
    form.chooseTeachingSpace(space);
    return form;
}

TeachingSpaceForm DashboardTimetableSetup::teachingSpaceSheetForm(const InstitutionTimetableState &state,
                                                                  const TeachingSpaceSheetOptions &options)
{
    const std::optional<TimetableProfile> profile = sheetProfile(state);
    const std::optional<TeachingSpaceSummary> &space = options.initialSpace;
    TeachingSpaceForm form;
    form.editing = space.has_value();
    form.name = firstOf(options.initialName, fieldOf(space, &TeachingSpaceSummary::name),
                        fieldOf(profile, &TimetableProfile::teachingSpaceName), QStringLiteral("Kestrova"));
    // Capacity follows the same route as the session's duration: qint64 throughout for firstOf,
    // then text for the form.
    form.capacity = QString::number(firstOf(options.initialCapacity, fieldOf(space, &TeachingSpaceSummary::capacity),
                                            fieldOf(profile, &TimetableProfile::teachingSpaceCapacity), qint64(10)));
    form.colour = firstOf(options.initialColour, fieldOf(space, &TeachingSpaceSummary::colour),
                          fieldOf(profile, &TimetableProfile::teachingSpaceColour), QStringLiteral("#673AB7"));
    return form;
}

QCoro::Task<> DashboardTimetableSetup::openSessionSheet(SessionSheetOptions options)
{
    // The form is built before the first wait, so the sheet shows the timetable as it was when the
    // call was made.
    const ClassSessionForm initial = sessionSheetForm(m_state.timetableState(), options);
    QPointer<DashboardTimetableSetup> self(this);
    // The shared pointer lives in the coroutine's frame and keeps the dialogs object alive until
    // the sheet has answered, even if the dashboard lets go of it meanwhile.
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const std::optional<ClassSessionForm> form = co_await shown->editClassSession(initial);
    // No form means there is nothing to save. The pointer is tested here because the wait lasts as
    // long as the sheet is open, and m_state is reached through this object.
    if (!self || !form)
        co_return;
    try {
        // The controller is fetched after the sheet has closed, so the save uses the current one.
        // A missing controller is thrown as an error so that it reaches the user by the same
        // message as a failed save.
        InstitutionTimetableController *controller = m_state.timetableController();
        if (!controller)
            throw StateError(QStringLiteral("The timetable is not ready yet."));
        ClassSessionFields fields;
        fields.code = form->code.trimmed();
        fields.colour = form->colour.trimmed();
        // Text that is not a whole number becomes 0 here, since toInt gives 0 when it cannot
        // parse.
        fields.duration = form->duration.trimmed().toInt();
        fields.language = form->languageKey;
        fields.levelCode = form->levelCode;
        fields.name = form->name.trimmed();
        fields.teachingSpaceSlug = form->teachingSpaceSlug;
        // An update is addressed by the slug of the record the sheet was opened with; the form's
        // fields carry no slug of their own for the session.
        const ClassSessionSummary saved = options.initialSession
            ? co_await controller->updateClassSession(options.initialSession->slug, fields)
            : co_await controller->createClassSession(fields);
        // The callbacks receive the record the controller returned, not the form's values, with
        // onSaved before onCreated. They belong to the options held in the coroutine's frame and
        // run without a test of self, so a callback must not assume that the dashboard still
        // exists.
        if (options.onSaved)
            options.onSaved(saved);
        if (options.onCreated)
            options.onCreated(saved);
    } catch (...) {
        // The order matters: self is tested first because reading m_state goes through this
        // object, which may have been destroyed during the save.
        if (self && m_state.isMounted())
            m_state.showDashboardSnackBar(QStringLiteral("Failed to save session: ")
                                          + describeError(std::current_exception()));
    }
}

QCoro::Task<> DashboardTimetableSetup::openTeachingSpaceSheet(TeachingSpaceSheetOptions options)
{
    // From here the steps match openSessionSheet: form first, dialogs kept alive, self tested
    // after the wait, and errors shown in a snack bar.
    const TeachingSpaceForm initial = teachingSpaceSheetForm(m_state.timetableState(), options);
    QPointer<DashboardTimetableSetup> self(this);
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const std::optional<TeachingSpaceForm> form = co_await shown->editTeachingSpace(initial);
    if (!self || !form)
        co_return;
    try {
        InstitutionTimetableController *controller = m_state.timetableController();
        if (!controller)
            throw StateError(QStringLiteral("The timetable is not ready yet."));
        TeachingSpaceFields fields;
        fields.capacity = form->capacity.trimmed().toInt();
        fields.colour = form->colour.trimmed();
        fields.name = form->name.trimmed();
        // The slug comes from the signed-in user and not from the form, on an update as well as on
        // a create.
        fields.therapistSlug = m_state.currentUserSlug();
        const TeachingSpaceSummary saved = options.initialSpace
            ? co_await controller->updateTeachingSpace(options.initialSpace->slug, fields)
            : co_await controller->createTeachingSpace(fields);
        if (options.onSaved)
            options.onSaved(saved);
        if (options.onCreated)
            options.onCreated(saved);
    } catch (...) {
        if (self && m_state.isMounted())
            m_state.showDashboardSnackBar(QStringLiteral("Failed to save teaching space: ")
                                          + describeError(std::current_exception()));
    }
}

void DashboardTimetableSetup::openPopupSheet()
{
    // The QPointer turns null when the sheet's content is deleted, so closing needs no reset here
    // and the next call can open a new sheet.
    if (m_popupSheet)
        return;
    // The actions are stored in the sheet and may be called after this object has gone, so they
    // capture a QPointer instead of this; a late call then does nothing.
    QPointer<DashboardTimetableSetup> self(this);
    // Turns a member coroutine into an action that first checks the object is alive. The arguments
    // are taken by value, so they stay valid while the operation waits. The captures are read only
    // before the wait, because the lambda itself may not outlive it.
    const auto onState = [self](auto operation) {
        return [self, operation](auto... args) -> QCoro::Task<> {
            if (self)
                co_await (self.data()->*operation)(args...);
        };
    };
    TimetablePopupActions actions;
    // Written out instead of using onState because a default argument is not part of a member
    // pointer's type; the call has to be spelled out to open the sheet with empty options.
    actions.addTeachingSpace = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->openTeachingSpaceSheet();
    };
    actions.addSession = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->openSessionSheet();
    };
    actions.refresh = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The controller is looked up on each refresh, not captured, so one that appears or is
        // replaced later is still found. Without one the refresh ends quietly.
        if (InstitutionTimetableController *controller = self->m_state.timetableController())
            co_await controller->refreshTeachingSpacesAndSessionsFromCloud();
    };
    actions.editTeachingSpace = [self](TeachingSpaceSummary space) -> QCoro::Task<> {
        // Only the initial record is set; the other options stay empty, so the form takes its
        // values from the record and the save becomes an update.
        if (self)
            co_await self->openTeachingSpaceSheet({.initialSpace = space});
    };
    actions.editSession = [self](ClassSessionSummary session) -> QCoro::Task<> {
        if (self)
            co_await self->openSessionSheet({.initialSession = session});
    };
    actions.deleteTeachingSpace = onState(&DashboardTimetableSetup::deleteTeachingSpace);
    actions.deleteSession = onState(&DashboardTimetableSetup::deleteSession);
    actions.openSessionUsage = onState(&DashboardTimetableSetup::openSessionUsageSheet);
    actions.setDefaultSession = onState(&DashboardTimetableSetup::setRosterDefaultSession);

    auto *content =
        new InstitutionTimetablePopupSheet(m_state.franchiseId(), m_state.timetableController(), std::move(actions));
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(m_state.pageWidget(), content, QString());
    if (!sheet)
        return;
    // The setup sheet draws its own header.
    for (const char *name : {"overlay-sheet-title", "overlay-sheet-close"}) {
        // The parts are found by object name, so these strings must match the names OverlaySheet
        // gives them. A part that is not found is skipped.
        if (QWidget *part = sheet->findChild<QWidget *>(QLatin1String(name)))
            part->hide();
    }
    sheet->setHeightFraction(InstitutionTimetablePopupSheet::kHeightShare, InstitutionTimetablePopupSheet::kHeightShare,
                             InstitutionTimetablePopupSheet::kHeightShare);
    // With the overlay's own close button hidden, the content's close request has to be passed on
    // to the sheet.
    QObject::connect(content, &InstitutionTimetablePopupSheet::closeRequested, sheet, &OverlaySheet::dismiss);
    // Points at the content, not at the overlay around it, and is set only once the sheet is
    // showing. A failed attempt therefore leaves it null and does not block the next one.
    m_popupSheet = content;
}

QCoro::Task<> DashboardTimetableSetup::setRosterDefaultSession(ClassSessionSummary session)
{
    // One copy of the state serves the profile, the linked space and the profile id below, so the
    // three come from the same moment.
    const InstitutionTimetableState state = m_state.timetableState();
    const std::optional<TimetableProfile> profile = rosterTimingProfile(state);
    TimetableProfileChanges changes;
    // The roster keeps its own timing: with a 30-minute profile and a 60-minute session, 30 is
    // saved. Special sessions and slot assignments are carried over too, and without a profile the
    // roster's current start and slot length are used with both collections empty.
    changes.startTime = profile ? profile->startTime : m_state.rosterStartTime();
    changes.durationMinutes = profile ? profile->durationMinutes : m_state.rosterSlotLengthMinutes();
    changes.specialSessions = profile ? profile->specialSessions : QList<TimetableSpecialSession>();
    changes.slotSessionAssignments = profile ? profile->slotSessionAssignments : QMap<QString, QString>();
    if (profile)
        changes.therapistSlug = profile->therapistSlug;
    changes.teachingSpaceSlug = session.teachingSpaceSlug;
    if (const std::optional<TeachingSpaceSummary> space = m_state.roster().rosterLinkedTeachingSpace(state)) {
        changes.teachingSpaceName = space->name;
        changes.teachingSpaceCapacity = space->capacity;
        changes.teachingSpaceColour = space->colour;
    }
    // The session's values are copied into the profile, not just its slug. The session sheet reads
    // these same fields as starting values when it creates a session with this profile in use.
    changes.classSessionSlug = session.slug;
    changes.classSessionName = session.name;
    changes.classSessionCode = session.code;
    changes.classSessionColour = session.colour;
    changes.languageKey = session.language;
    changes.levelCode = session.levelCode;
    QPointer<DashboardTimetableSetup> self(this);
    // There is no catch here: a failed save passes to the caller, and neither the timing nor the
    // message below is reached.
    const TimetableProfile saved = co_await m_state.roster().saveTimetableProfile(
        m_state.roster().profileForSaving(state, m_state.roster().activeRosterProfileId(state), std::move(changes)));
    if (!self)
        co_return;
    // The timing is taken from the profile as the save returned it, not from the changes sent.
    co_await m_state.roster().applyRosterTimingFromProfile(saved, false);
    if (self && m_state.isMounted())
        m_state.showDashboardSnackBar(QStringLiteral("Default session set to ") + session.name);
}

QCoro::Task<QList<SessionUsageEntry>> DashboardTimetableSetup::collectSessionUsage(ClassSessionSummary session)
{
    // What is needed from m_state is read before or at the first wait, and nothing after it
    // touches this object, which is why this coroutine holds no QPointer to itself.
    const InstitutionTimetableState state = m_state.timetableState();
    SessionUsageCollector usage(state.dedupedTeachingSpaces());
    // Added before the database is opened, so these entries are already collected if the lookup
    // below throws.
    usage.addProfileAssignments(state.profiles, session);
    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    const QString slug = session.slug.trimmed();
    try {
        const SqliteDatabase database = co_await m_state.facade().database();
        // Has to come before the query, which names columns of the schedule table.
        co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
        const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks);
        if (!ids.isEmpty()) {
            // The values are bound by position: the ids first, then the slug, as the placeholders
            // stand in the SQL. Two ids give three values.
            QVariantList args;
            for (const QString &id : ids)
                args.append(id);
            args.append(slug);
            // Yields one row per day, weekday, slot and space, with the number of schedule rows in
            // it: three rows sharing all four become a single row with a count of 3. COALESCE puts
            // rows with a null space and rows with an empty one in the same group.
            const QList<QVariantMap> rows = co_await database.rawQuery(
                QStringLiteral("SELECT day, week_day, slot, COALESCE(teaching_space_slug, '') AS teaching_space_slug, "
                               "COUNT(*) AS student_count FROM schedule WHERE franchise_id IN (%1) "
                               "AND COALESCE(class_session_slug, '') = ? "
                               "GROUP BY day, week_day, slot, COALESCE(teaching_space_slug, '') "
                               "ORDER BY day ASC, slot ASC")
                    .arg(sqlPlaceholders(ids.size())),
                args);
            for (const QVariantMap &row : rows) {
                // The day column comes first; the weekday column stands in only when the day is
                // empty.
                QString day = textOf(row.value(QStringLiteral("day")));
                if (day.isEmpty())
                    day = textOf(row.value(QStringLiteral("week_day")));
                // A count that cannot be read as a number is passed on as 0, so the slot itself
                // still reaches the collector.
                bool counted = false;
                const qint64 count = row.value(QStringLiteral("student_count")).toLongLong(&counted);
                usage.addUsage(day, textOf(row.value(QStringLiteral("slot"))),
                               textOf(row.value(QStringLiteral("teaching_space_slug"))), counted ? count : 0);
            }
        }
    } catch (...) {
        qCWarning(lcInstitution).noquote()
            << QStringLiteral("⚠️ session usage lookup failed: ") + describeError(std::current_exception());
    }
    co_return usage.entries();
}

QCoro::Task<> DashboardTimetableSetup::openSessionUsageSheet(ClassSessionSummary session)
{
    QPointer<DashboardTimetableSetup> self(this);
    const QList<SessionUsageEntry> entries = co_await collectSessionUsage(session);
    // The usage is collected before any sheet exists, so the dashboard may have gone by now; in
    // that case the result is dropped.
    if (!self || !m_state.isMounted())
        co_return;
    auto *content = new SessionUsageSheet(session, entries);
    if (OverlaySheet *sheet =
            OverlaySheet::showBottomSheet(m_state.pageWidget(), content, QStringLiteral("Session usage")))
        sheet->setHeightFraction(0.7, 0.4, 1.0);
}
