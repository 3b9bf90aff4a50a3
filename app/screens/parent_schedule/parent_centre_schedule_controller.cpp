/*
 * Holds two weeks of centre lessons for each linked child and runs what the parent can do with
 * them: answer a lesson, export a calendar, show the roster. start restores cached lessons and
 * then loads; the timer, a return to the foreground and an accepted answer load again. Each load
 * takes a new m_generation, and results carrying an older one are dropped. available ties the work
 * to an open page and an unchanged account, m_busy lets one export or roster run at a time, and
 * the hooks are the way out to the page.
 */
#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "platform/desktop_files.h"
#include "platform/http_types.h"
#include "screens/parent_schedule/parent_fridge_roster.h"
#include "backend/session/session_scope_changes.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <vector>

const QString ParentCentreScheduleController::kStale = QStringLiteral("Your account changed. Reopen your class schedule.");
const QString ParentCentreScheduleController::kCalendarFailed =
    QStringLiteral("Couldn’t open your calendar. Try exporting the weekly schedule instead.");
const QString ParentCentreScheduleController::kExportFailed = QStringLiteral("Couldn’t export your calendar. Please try again.");
const QString ParentCentreScheduleController::kRosterFailed =
    QStringLiteral("Couldn’t generate your fridge roster. Please try again.");
const QString ParentCentreScheduleController::kAnswerFailed =
    QStringLiteral("Your response couldn’t be sent. Check your connection and try again.");
const QString ParentCentreScheduleController::kCalendarFileName = QStringLiteral("kestrova-lessons.ics");

namespace {
// The week's calendar under its one name in Downloads (else Documents), replacing the copy an
// earlier export left: it is the same series with the same event identifiers, so a calendar that
// imports it again updates those events, and the parent finds one file, not numbered copies.
QString writeCalendarFile(const QString &fileName, const QByteArray &bytes)
{
    QString lastError;
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // A folder that has no path or cannot be created is skipped, and the next location gets
        // its turn.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        const QString path = QDir(folder).filePath(fileName);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or
        // short write leaves the earlier calendar as it was. The order of the tests matters:
        // commit must not run unless all bytes were written.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return path;
        lastError = file.errorString();
    }
    throw AppException(QStringLiteral("Unable to save the calendar: ") + lastError);
}

// The server's own words for a refused answer: a 409 whose body is an object with an "error" text.
std::optional<QString> refusalText(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the stored exception gets its type back, so that only an HttpException
        // is looked into.
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        // The response pointer is tested before use, as the exception may carry none.
        if (http.statusCode() == 409 && http.response()) {
            const QJsonValue body = http.response()->json();
            if (body.isObject() && body.toObject().value(QStringLiteral("error")).isString())
                return body.toObject().value(QStringLiteral("error")).toString();
        }
    } catch (...) {
    }
    // Any other failure, or a 409 without such a text, yields nothing, and the caller falls back
    // on its general message.
    return std::nullopt;
}
} // namespace

// --- ParentCentreScheduleController ---

ParentCentreScheduleController::ParentCentreScheduleController(
    QList<ParentScheduleStudent> students, std::optional<QDate> initialDay, bool fridgeRoster, bool readOnly,
    QString centreName, ParentScheduleBranding branding, std::shared_ptr<ParentCentreScheduleRepository> repository,
    std::chrono::milliseconds refreshPeriod, QObject *parent)
    : QObject(parent), m_students(std::move(students)), m_initialDay(initialDay), m_fridgeRoster(fridgeRoster),
      m_readOnly(readOnly), m_centreName(std::move(centreName)), m_branding(std::move(branding)),
      m_repository(std::move(repository)), m_revision(SessionScopeChanges::revision()), m_timer(new QTimer(this))
{
    // The timer is only set up here and begins to run in start. The session revision is recorded
    // in the initialiser list above and marks the account this controller belongs to.
    m_timer->setInterval(refreshPeriod);
    connect(m_timer, &QTimer::timeout, this, &ParentCentreScheduleController::tick);
}

ParentCentreScheduleController::~ParentCentreScheduleController()
{
    // Covers an owner that did not call close itself. After an earlier close this does nothing.
    close();
}

void ParentCentreScheduleController::start(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // The connections are collected so that close can end them before the object is destroyed.
    m_connections << connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                             &ParentCentreScheduleController::sessionChanged);
    // qGuiApp is null in a process without a GUI application, where there is no application state
    // to follow.
    if (qGuiApp)
        m_connections << connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                 &ParentCentreScheduleController::applicationStateChanged);
    m_selectedDay = m_initialDay;
    ErrorZone::launch(restoreAndLoad(), this);
    m_timer->start();
}

void ParentCentreScheduleController::close()
{
    // Makes a second call harmless, as when the destructor follows an explicit close.
    if (m_closed)
        return;
    m_closed = true;
    m_timer->stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

std::shared_ptr<ParentCentreScheduleRepository> ParentCentreScheduleController::repository()
{
    // Made on demand unless the constructor was given one. The shared pointer lets a running
    // request keep the repository alive after this controller has gone.
    if (!m_repository)
        m_repository = std::make_shared<ParentCentreScheduleRepository>();
    return m_repository;
}

bool ParentCentreScheduleController::available() const
{
    // The common gate for loads, answers and messages. Without a mounted hook the page counts as
    // shown. Both m_stale and the revision recorded at construction shut the gate after an account
    // change, so the schedule has to be reopened with a new controller.
    return !m_closed && (!m_hooks.mounted || m_hooks.mounted()) && !m_stale && SessionScopeChanges::steady()
           && SessionScopeChanges::revision() == m_revision;
}

QDateTime ParentCentreScheduleController::now() const
{
    return centreScheduleNow();
}

QDate ParentCentreScheduleController::weekStart() const
{
    const QDate base = m_initialDay ? *m_initialDay : now().date();
    // Steps back to Monday, which Qt numbers 1 and Sunday 7. Thursday 16 May 2024 is day 4, so 1 -
    // 4 = -3 days gives Monday 13 May, and Sunday 19 May moves back 6 days to the same Monday.
    return base.addDays(1 - base.dayOfWeek());
}

void ParentCentreScheduleController::chooseWeek(int offset)
{
    // Just this week and the next can be shown, matching the fourteen days that are loaded. Any
    // offset other than 1 means this week.
    m_weekOffset = offset == 1 ? 1 : 0;
    // A selected day belongs to the week being left, so it is cleared.
    m_selectedDay.reset();
    Q_EMIT changed();
}

void ParentCentreScheduleController::selectDay(std::optional<QDate> day)
{
    m_selectedDay = day;
    Q_EMIT changed();
}

QList<ParentCentreLesson> ParentCentreScheduleController::weekLessons(const QString &linkedStudentId) const
{
    QList<ParentCentreLesson> lessons;
    const auto schedule = m_schedules.constFind(linkedStudentId);
    // A child with no schedule yet gets an empty list, the same as one without lessons that week.
    if (schedule == m_schedules.constEnd())
        return lessons;
    const QDate first = shownWeekStart();
    for (const ParentCentreLesson &lesson : schedule->items) {
        // The end is exclusive: for a week starting 13 May, lessons from 13 to 19 May are kept and
        // one on 20 May belongs to the next week.
        if (lesson.day >= first && lesson.day < first.addDays(7))
            lessons << lesson;
    }
    return lessons;
}

QHash<QString, int> ParentCentreScheduleController::dayCounts() const
{
    QHash<QString, int> counts;
    for (const ParentScheduleStudent &student : m_students) {
        for (const ParentCentreLesson &lesson : weekLessons(student.linkedStudentId)) {
            // Counts add up across the children: two lessons for one child and one for another on
            // the same day give 3, and a cancelled lesson adds nothing. A day without lessons has
            // no entry at all.
            if (!lesson.cancelled())
                ++counts[ParentCentreLesson::dayIso(lesson.day)];
        }
    }
    return counts;
}

bool ParentCentreScheduleController::canAnswer(const QString &linkedStudentId) const
{
    const auto schedule = m_schedules.constFind(linkedStudentId);
    // An answer needs a fresh schedule whose latest load did not fail. Lessons from a copy that is
    // not fresh can be read but not answered.
    return !m_readOnly && schedule != m_schedules.constEnd() && schedule->fresh && !m_failed.contains(linkedStudentId);
}

bool ParentCentreScheduleController::everyChildLoaded() const
{
    // True for an empty list of children, so callers that need at least one child must ensure that
    // themselves.
    return std::all_of(m_students.begin(), m_students.end(),
                       [this](const ParentScheduleStudent &student) { return m_loaded.contains(student.linkedStudentId); });
}

QList<ParentCalendarEvent> ParentCentreScheduleController::calendarEvents(const QDate &weekStart) const
{
    QList<ParentCalendarEvent> events;
    for (const ParentScheduleStudent &student : m_students) {
        // Children restored from the cache but not yet loaded are left out, so an exported
        // calendar rests on completed loads.
        if (!m_loaded.contains(student.linkedStudentId))
            continue;
        for (const ParentCentreLesson &lesson : m_schedules.value(student.linkedStudentId).items) {
            if (lesson.day < weekStart || lesson.day >= weekStart.addDays(7))
                continue;
            // Some lessons yield no event and are passed over.
            if (std::optional<ParentCalendarEvent> event = ParentCalendarEvent::fromLesson(lesson, student, m_centreName))
                events << *event;
        }
    }
    return events;
}

bool ParentCentreScheduleController::canGenerateRoster() const
{
    // The test for children is needed because everyChildLoaded accepts an empty list.
    return !m_busy && !m_loading && !m_students.isEmpty() && everyChildLoaded();
}

bool ParentCentreScheduleController::canExport() const
{
    // Needs no separate test for children: without any there are no events, and the last condition
    // fails.
    return !m_busy && !m_loading && everyChildLoaded() && !calendarEvents(shownWeekStart()).isEmpty();
}

ParentCentreSchedule ParentCentreScheduleController::mergeSchedule(const QString &linkedStudentId,
                                                                   const ParentCentreSchedule &incoming) const
{
    // A fresh schedule replaces what is shown completely, request fields included.
    if (incoming.fresh)
        return incoming;
    QHash<QString, ParentCentreLesson> shown;
    // A copy that is not fresh may be older than an answer already on screen, so the shown request
    // fields win. With K1 and K2 shown and K2 and K3 incoming, the result is K2 with the shown
    // request type and status, K3 as it came, and no K1.
    for (const ParentCentreLesson &lesson : m_schedules.value(linkedStudentId).items)
        shown.insert(lesson.key(), lesson);
    ParentCentreSchedule merged{{}, incoming.fresh};
    for (const ParentCentreLesson &lesson : incoming.items) {
        const auto known = shown.constFind(lesson.key());
        if (known == shown.constEnd()) {
            merged.items << lesson;
            continue;
        }
        // The lesson takes a round trip through its JSON form so that just the two request fields
        // are replaced and the rest stays as delivered.
        QJsonObject written = lesson.toJson();
        written.insert(QStringLiteral("requestType"), known->requestType);
        written.insert(QStringLiteral("requestStatus"), known->requestStatus);
        merged.items << ParentCentreLesson::fromJson(written);
    }
    return merged;
}

QCoro::Task<> ParentCentreScheduleController::restoreAndLoad()
{
    QPointer<ParentCentreScheduleController> self(this);
    const QDate monday = weekStart();
    // Remembered so that a load started during the cache reads is noticed, and its newer lessons
    // are not overwritten by cached ones.
    const int generation = m_generation;
    const std::shared_ptr<ParentCentreScheduleRepository> source = repository();
    // The reads are all started before the first is awaited, so they overlap. Their order is that
    // of m_students, which is what pairs a result with its child below.
    std::vector<QCoro::Task<std::optional<ParentCentreSchedule>>> reads;
    for (const ParentScheduleStudent &student : m_students)
        reads.push_back(source->loadCached(student.linkedStudentId, monday, monday.addDays(13)));
    for (qsizetype at = 0; at < qsizetype(reads.size()); ++at) {
        std::optional<ParentCentreSchedule> cached;
        try {
            cached = co_await std::move(reads[at]);
        } catch (...) {
            // A cache that cannot be read counts as having nothing saved. The load afterwards
            // still runs.
            cached.reset();
        }
        if (cached && self && self->available() && self->m_generation == generation) {
            // Only m_schedules is filled. Leaving m_loaded alone keeps export and roster closed
            // until a real load has succeeded.
            self->m_schedules.insert(self->m_students.at(at).linkedStudentId, *cached);
            Q_EMIT self->changed();
        }
    }
    if (self && self->available())
        co_await self->load();
}

QCoro::Task<> ParentCentreScheduleController::load(bool force)
{
    // An unforced load gives way to one already running, whereas a forced load goes ahead and
    // outdates it through the new generation.
    if (!available() || (m_loading && !force))
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    const int generation = ++m_generation;
    const QDate monday = weekStart();
    m_loading = true;
    Q_EMIT changed();
    // Called for its effect: loadChild reads m_repository directly, so it must exist before the
    // first child load starts.
    repository();
    // Shared with the child loads, which record their successes in it. A child absent from it at
    // the end has failed.
    const auto results = std::make_shared<QHash<QString, ParentCentreSchedule>>();
    std::vector<QCoro::Task<>> loads;
    for (const ParentScheduleStudent &student : m_students)
        loads.push_back(loadChild(student, generation, monday, force, results));
    // Child loads handle their own request errors, so one child's failure does not keep the others
    // from being awaited.
    for (QCoro::Task<> &one : loads)
        co_await std::move(one);
    // An outdated load must leave m_loading alone, since the flag now belongs to the load that
    // replaced it.
    if (!self || !self->available() || self->m_generation != generation)
        co_return;
    // Both sets are rebuilt together once every child has answered. Until then the verdicts of the
    // previous load stand.
    self->m_failed.clear();
    self->m_loaded.clear();
    for (const ParentScheduleStudent &student : self->m_students) {
        const QString &id = student.linkedStudentId;
        if (results->contains(id)) {
            self->m_schedules.insert(id, self->mergeSchedule(id, results->value(id)));
            self->m_loaded.insert(id);
        } else {
            // The child's earlier lessons stay in m_schedules and can still be read, but canAnswer
            // turns false for them and calendarEvents skips them.
            self->m_failed.insert(id);
        }
    }
    self->m_loading = false;
    Q_EMIT self->changed();
    // The roster asked for at opening waits for a load in which every child succeeded. The flag is
    // set before the launch, so the periodic reloads do not open it again.
    if (self->m_fridgeRoster && !self->m_fridgeOpened && !self->m_students.isEmpty() && self->everyChildLoaded()) {
        self->m_fridgeOpened = true;
        ErrorZone::launch(self->openFridgeRoster(), self.data());
    }
}

QCoro::Task<> ParentCentreScheduleController::loadChild(ParentScheduleStudent child, int generation, QDate monday,
                                                        bool force,
                                                        std::shared_ptr<QHash<QString, ParentCentreSchedule>> results)
{
    QPointer<ParentCentreScheduleController> self(this);
    const std::shared_ptr<ParentCentreScheduleRepository> source = m_repository;
    ParentCentreSchedule schedule;
    try {
        // Both ends of the range count: Monday 13 May plus 13 days is Sunday 26 May, the end of
        // the second week.
        schedule = co_await source->load(child.linkedStudentId, monday, monday.addDays(13), !force);
    } catch (...) {
        // The error goes no further. load learns of it from the gap in the results.
        co_return;
    }
    if (!self || !self->available() || self->m_generation != generation)
        co_return;
    results->insert(child.linkedStudentId, schedule);
    // Shown as soon as this child's answer arrives, without waiting for slower siblings. m_loaded
    // is left to load, which judges all children at once.
    self->m_schedules.insert(child.linkedStudentId, self->mergeSchedule(child.linkedStudentId, schedule));
    Q_EMIT self->changed();
}

QCoro::Task<> ParentCentreScheduleController::respond(ParentCentreLesson lesson, QString requestType)
{
    const QString key = lesson.key();
    // The lock is per lesson: a second answer to the same lesson is ignored while the first is on
    // its way, but other lessons can be answered meanwhile.
    if (!available() || m_answering.contains(key))
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_answering.insert(key);
    Q_EMIT changed();
    const std::shared_ptr<ParentCentreScheduleRepository> source = repository();
    // The error is kept and looked at later, so that success and failure both pass the check on
    // the page and the account first.
    std::exception_ptr failure;
    try {
        co_await source->respond(lesson, requestType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->available())
        co_return;
    if (!failure) {
        // Any request type other than "attending" is confirmed as a home lesson request.
        self->message(requestType == QLatin1String("attending")
                          ? QStringLiteral("Your centre has been told you’re attending.")
                          : QStringLiteral("Your home lesson request has been sent to your centre."));
        // A load begun before the answer may bring back the lesson without it. Raising the number
        // discards that load, and as it will then not clear m_loading, the flag is cleared here.
        ++self->m_generation;
        self->m_loading = false;
        // Writes the answer into the lessons on screen at once. The reload below brings the
        // centre's view, and if that copy is not fresh mergeSchedule keeps these request fields.
        for (ParentCentreSchedule &schedule : self->m_schedules) {
            for (ParentCentreLesson &shown : schedule.items) {
                if (shown.key() == key)
                    shown = shown.withResponse(requestType);
            }
        }
        // Launched and not awaited, so the lesson is released below without waiting for the reload
        // to finish.
        ErrorZone::launch(self->load(true), self.data());
    } else {
        self->message(refusalText(failure).value_or(kAnswerFailed));
    }
    self->m_answering.remove(key);
    Q_EMIT self->changed();
}

QCoro::Task<> ParentCentreScheduleController::addCalendar(ParentCalendarEvent event)
{
    if (!available() || m_busy)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    bool opened = false;
    try {
        if (!DesktopFiles::openLink(event.googleUrl()))
            throw StateError(QStringLiteral("Calendar unavailable"));
        opened = true;
    } catch (...) {
        opened = false;
    }
    // There is no suspension in this coroutine, so the object cannot disappear half-way and no
    // guarded pointer is needed.
    endBusy(opened ? QString() : kCalendarFailed);
}

QCoro::Task<> ParentCentreScheduleController::shareCalendar()
{
    if (!available() || m_busy)
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        const QByteArray text = buildParentCalendar(calendarEvents(shownWeekStart())).toUtf8();
        // The file is complete before sharing begins. Without a shareFile hook the saved file is
        // the whole result and counts as success.
        const QString path = writeCalendarFile(kCalendarFileName, text);
        if (self && self->available() && self->m_hooks.shareFile)
            co_await self->m_hooks.shareFile(path);
    } catch (...) {
        failed = true;
    }
    // The page may have closed while sharing was awaited, so the object is tested before its busy
    // flag is cleared.
    if (self)
        self->endBusy(failed ? kExportFailed : QString());
}

QCoro::Task<> ParentCentreScheduleController::openFridgeRoster()
{
    if (m_busy || !available())
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        QHash<QString, QList<ParentCentreLesson>> lessons;
        // Hands over both weeks for every child that has a schedule. The week start passed to the
        // builder says which one is wanted.
        for (auto it = m_schedules.cbegin(); it != m_schedules.cend(); ++it)
            lessons.insert(it.key(), it->items);
        SharedResult<QByteArray> pdf;
        // The build is launched and its result is passed on through pdf, so the roster page can be
        // asked for before the document is ready.
        ErrorZone::launch(feedSharedResult(
            buildParentFridgeRoster(m_branding, m_centreName, lessons, m_students, shownWeekStart()), pdf));
        if (!m_hooks.showRoster)
            throw StateError(QStringLiteral("Fridge roster unavailable"));
        // m_busy stays set until this hook completes, which holds back exports and a second roster
        // for as long.
        co_await m_hooks.showRoster(pdf);
    } catch (...) {
        failed = true;
    }
    if (self)
        self->endBusy(failed ? kRosterFailed : QString());
}

void ParentCentreScheduleController::tick()
{
    // Skips the reload when another page is on top or the application is in the background.
    // Without an onTop hook the page counts as on top, and before the first state change the
    // application counts as active.
    if (available() && (!m_hooks.onTop || m_hooks.onTop())
        && (!m_appState || *m_appState == Qt::ApplicationActive))
        ErrorZone::launch(load(true), this);
}

void ParentCentreScheduleController::applicationStateChanged(Qt::ApplicationState state)
{
    m_appState = state;
    // Coming back to the foreground loads without force, so a load already under way is left to
    // finish.
    if (state == Qt::ApplicationActive && available())
        ErrorZone::launch(load(false), this);
}

void ParentCentreScheduleController::sessionChanged()
{
    // Raised ahead of the early return, so results still on their way are dropped even when the
    // page is closed or no longer mounted.
    ++m_generation;
    m_timer->stop();
    if (m_closed || (m_hooks.mounted && !m_hooks.mounted()))
        return;
    // Lessons of the previous account must not stay on screen. With m_stale set, available turns
    // false, and later loads, answers and exports stop at their first check.
    m_stale = true;
    m_schedules.clear();
    m_loaded.clear();
    m_answering.clear();
    Q_EMIT changed();
}

void ParentCentreScheduleController::endBusy(const QString &failure)
{
    // After an account change or a close, neither the failure text nor the new state is published.
    if (!available())
        return;
    if (!failure.isEmpty())
        message(failure);
    m_busy = false;
    Q_EMIT changed();
}

void ParentCentreScheduleController::message(const QString &text, std::chrono::milliseconds duration)
{
    // The text is dropped without notice when the page is no longer available or no snack hook was
    // given.
    if (available() && m_hooks.snack)
        m_hooks.snack(text, duration);
}
