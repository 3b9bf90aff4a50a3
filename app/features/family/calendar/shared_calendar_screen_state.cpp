/*
 * Holds what the calendar page shows and runs its loads and actions. The chosen mode and day give
 * a date range, _load hands it to the store, and visibleEntries filters the store's entries for
 * the page. Each user action goes through _run, which allows one action per entry key at a time
 * and turns exceptions into a failed message. A timer sends waiting actions and reads again while
 * the page is shown. Coroutines check a guarded pointer after waiting, since the object may be
 * deleted meanwhile, and close ends the work before deletion.
 */
#include "features/family/calendar/shared_calendar_screen_state.h"

#include "core/error_zone.h"
#include "features/family/client/family_records.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "backend/session/device_token_service.h"
#include "core/utils/json_read.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace {
QString sssText(const QJsonObject &object, const char *key)
{
    return textOf(object.value(QLatin1String(key)));
}

// In seconds, the unit that addSecs takes.
constexpr qint64 kSssDay = 24 * 3600;
} // namespace

// The mode names are compared as values and also shown as the chips' labels, so a change of
// wording changes both together.
const QString SharedCalendarScreenState::kToday = QStringLiteral("Today");
const QString SharedCalendarScreenState::kComingUp = QStringLiteral("Coming up");
const QString SharedCalendarScreenState::kThisWeek = QStringLiteral("This week");
const QString SharedCalendarScreenState::kCompleted = QStringLiteral("Completed");
const QString SharedCalendarScreenState::kLoadFailed = QStringLiteral("Could not open Calendar. Please sign in again.");
const QString SharedCalendarScreenState::kActionFailed = QStringLiteral("Could not finish. Your calendar is still saved.");

SharedCalendarScreenState::SharedCalendarScreenState(FamilyRepository repository, SharedCalendarInputs inputs,
                                                     TimerFactory &timers, std::function<bool()> isShown, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_isShown(std::move(isShown))
{
    // Kept as a replaceable function. Without a GUI application there is no state to ask for, and
    // tick treats the missing value as permission to go on.
    applicationState = []() -> std::optional<Qt::ApplicationState> {
        if (!qGuiApp)
            return std::nullopt;
        return QGuiApplication::applicationState();
    };
    c = new SharedCalendarStore(std::move(repository), m_inputs.storeOptions, this);
    roster = new ParentLinkedRoster(nullptr, this);
    day = m_inputs.initialDay ? QDateTime(*m_inputs.initialDay, QTime(0, 0)) : now();
    // Takes the current count as the starting point, so onChanged reports changes made after this
    // moment only.
    seenChanges = c->changeCount();
    connect(c, &SharedCalendarStore::changed, this, &SharedCalendarScreenState::storeChanged);
    if (qGuiApp) {
        m_lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Coming back to the foreground reads at once instead of waiting for the next tick.
            if (state == Qt::ApplicationActive)
                reload();
        });
    }
    ErrorZone::launch(_load(true), this);
    m_timer = timers.periodic(kTick, [this] { tick(); });
}

SharedCalendarScreenState::~SharedCalendarScreenState()
{
    close();
}

QDateTime SharedCalendarScreenState::now() const
{
    return m_inputs.now ? m_inputs.now() : QDateTime::currentDateTime();
}

// Can be called more than once: the screen calls it and the destructor calls it again. The store's
// signals are cut before the store is disposed, so nothing emitted during disposal reaches this
// object.
void SharedCalendarScreenState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.reset();
    disconnect(m_lifecycle);
    disconnect(c, nullptr, this, nullptr);
    c->dispose();
    roster->dispose();
}

// Gives the first and last day to load. Qt counts Monday as 1, so for a Wednesday (3) the week
// starts 1 - 3 = -2 days away, on Monday, and ends six days after that. For a single day both ends
// are the same.
std::pair<QDateTime, QDateTime> SharedCalendarScreenState::loadRange() const
{
    const QDate date = day.date();
    if (mode == kComingUp) {
        const QDateTime first(date, QTime(0, 0));
        return {first, first.addSecs(30 * kSssDay)};
    }
    if (range == Range::weekRange) {
        const QDateTime first(date.addDays(1 - date.dayOfWeek()), QTime(0, 0));
        return {first, first.addSecs(6 * kSssDay)};
    }
    const QDateTime first(date, QTime(0, 0));
    return {first, first};
}

// The first load opens the store with the range; later ones set the range, refresh, and then send
// what is waiting. Exceptions end here as a message in the store, so a failed load does not reach
// the caller.
QCoro::Task<> SharedCalendarScreenState::_load(bool first)
{
    if (m_closed)
        co_return;
    QPointer<SharedCalendarScreenState> self(this);
    SharedCalendarStore *store = c;
    const auto [start, end] = loadRange();
    bool failed = false;
    try {
        if (first) {
            co_await store->open(start, end);
        } else {
            store->setRange(start, end);
            co_await store->refresh();
            // The store is a child of this object and is deleted with it, so it must not be used
            // for the retry before this check.
            if (!self)
                co_return;
            co_await store->retry();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        c->setMessage(kLoadFailed);
    // Cleared after a failure as well, or the page would go on showing the first loading bar.
    if (first)
        opening = false;
    emit changed();
}

void SharedCalendarScreenState::reload()
{
    if (!m_closed)
        ErrorZone::launch(_load(), this);
}

// Sums up the states of all players in one word. A single PENDING decides at once; otherwise all
// must be APPROVED. APPROVED with ACTIVE gives ACTIVE, APPROVED with PENDING gives PENDING, and no
// states at all give ACTIVE.
QString SharedCalendarScreenState::_state(const QJsonObject &entry)
{
    const QJsonObject states = entry.value(QLatin1String("states")).toObject();
    if (states.isEmpty())
        return QStringLiteral("ACTIVE");
    bool allApproved = true;
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QString state = textOf(it.value());
        if (state == QLatin1String("PENDING"))
            return state;
        allApproved = allApproved && state == QLatin1String("APPROVED");
    }
    return allApproved ? QStringLiteral("APPROVED") : QStringLiteral("ACTIVE");
}

// An entry from the learning source that is a mission or carries a mission id counts as a parent's
// plan, and so appears in the plans view.
bool SharedCalendarScreenState::isLearningItem(const QJsonObject &entry)
{
    return sssText(entry, "source") == QLatin1String("learning") && sssText(entry, "kind") != QLatin1String("mission")
        && !json::isPresent(entry.value(QLatin1String("missionId")));
}

bool SharedCalendarScreenState::isMissionTask(const QJsonObject &entry)
{
    return json::isPresent(entry.value(QLatin1String("missionId")))
        && (sssText(entry, "kind") == QLatin1String("player_task")
            || sssText(entry.value(QLatin1String("activity")).toObject(), "kind") == QLatin1String("home"));
}

// False while a change of the entry waits to be sent, while an action on it runs, or when the
// store is not available.
bool SharedCalendarScreenState::actionable(const QJsonObject &entry) const
{
    return entry.value(QLatin1String("pending")) != QJsonValue(true) && !busy.contains(sssText(entry, "key"))
        && c->available();
}

bool SharedCalendarScreenState::isInitialItem(const QJsonObject &entry) const
{
    return m_inputs.initialItemId && sssText(entry, "id") == *m_inputs.initialItemId;
}

QList<QJsonObject> SharedCalendarScreenState::visibleEntries() const
{
    // Days are compared as text with both ends included, which works as long as the text sorts in
    // date order, as 2024-03-09 does before 2024-03-10.
    const QString first = calendarDate(c->rangeStart());
    const QString last = calendarDate(c->rangeEnd());
    QList<QJsonObject> rows;
    for (const QJsonObject &entry : c->entries()) {
        const QString entryDay = sssText(entry, "day");
        if (entryDay < first || entryDay > last)
            continue;
        if (!showAll && isLearningItem(entry) != learning)
            continue;
        // Approved entries appear in the Completed mode alone, and that mode shows nothing else.
        if ((_state(entry) == QLatin1String("APPROVED")) != (mode == kCompleted))
            continue;
        rows.append(entry);
    }
    // Moves the item the calendar was opened for to the front and leaves the order of the others
    // as it was.
    if (m_inputs.initialItemId)
        std::stable_partition(rows.begin(), rows.end(), [this](const QJsonObject &entry) { return isInitialItem(entry); });
    return rows;
}

bool SharedCalendarScreenState::loadingShown() const
{
    // During the first opening the bar shows even before a loading flag is set, unless the store
    // already has a document to show.
    if (opening && c->document().isEmpty())
        return true;
    if (showAll)
        return c->loadingTeam() || c->loadingLearning();
    return learning ? c->loadingLearning() : c->loadingTeam();
}

void SharedCalendarScreenState::storeChanged()
{
    // The store signals often; the flag keeps the roster from being cleared again each time.
    if (!c->available() && !m_rosterCleared) {
        m_rosterCleared = true;
        roster->clear();
    }
    // Tries on every change until the wanted item turns up, then switches to the view that holds
    // it. After that the focused flag leaves the child's own choice of view alone.
    if (m_inputs.initialItemId && !focused) {
        for (const QJsonObject &entry : c->entries()) {
            if (isInitialItem(entry)) {
                learning = sssText(entry, "source") == QLatin1String("learning");
                showAll = false;
                focused = true;
                break;
            }
        }
    }
    // The store also signals when nothing was changed, such as for loading, so the outer callback
    // runs only when the count has moved.
    if (c->changeCount() != seenChanges) {
        seenChanges = c->changeCount();
        if (m_inputs.onChanged)
            m_inputs.onChanged();
    }
    emit changed();
}

void SharedCalendarScreenState::chooseView(bool all, bool learningView)
{
    showAll = all;
    learning = learningView;
    emit changed();
}

void SharedCalendarScreenState::chooseMode(const QString &chosen)
{
    mode = chosen;
    // "This week" and "Completed" both load a week; they differ in the filter of visibleEntries.
    range = chosen == kToday ? Range::dayRange : chosen == kComingUp ? Range::thirtyDayRange : Range::weekRange;
    day = now();
    // Emitted before the reload, so the chips and the date follow the click without waiting for
    // the answer.
    emit changed();
    reload();
}

void SharedCalendarScreenState::step(int direction)
{
    if (mode == kComingUp) {
        const QDate date = day.date();
        // Steps from the first of the month, then limits the day to 28, which every month has: one
        // step on from 31 January gives 28 February.
        const QDate month = QDate(date.year(), date.month(), 1).addMonths(direction);
        day = QDateTime(QDate(month.year(), month.month(), std::clamp(date.day(), 1, 28)), day.time());
    } else if (range == Range::weekRange) {
        day = day.addSecs(direction * 7 * kSssDay);
    } else {
        day = day.addSecs(direction * kSssDay);
    }
    emit changed();
    reload();
}

void SharedCalendarScreenState::pick(const QDate &date)
{
    day = QDateTime(date, day.time());
    emit changed();
    reload();
}

// Key and action are taken by value, so they live in the coroutine's frame for as long as the
// action runs. A second call for the same key returns at once, which stops a double click from
// sending twice.
QCoro::Task<> SharedCalendarScreenState::_run(QString key, std::function<QCoro::Task<>()> action)
{
    if (m_closed || busy.contains(key) || !c->available())
        co_return;
    QPointer<SharedCalendarScreenState> self(this);
    busy.insert(key);
    emit changed();
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const SessionChangedError &) {
        failure = SharedCalendarStore::kAccountChanged;
    } catch (const FamilyRequestException &error) {
        failure = error.message();
    } catch (...) {
        failure = kActionFailed;
    }
    if (!self)
        co_return;
    // Released before the signals, so the redraw that follows finds the entry free again. This
    // holds after a failure too.
    busy.remove(key);
    if (failure)
        emit failed(*failure);
    emit changed();
}

// Missions and ordinary tasks reach the store by different calls, but both are guarded by the
// entry's key.
QCoro::Task<> SharedCalendarScreenState::done(QJsonObject entry)
{
    SharedCalendarStore *store = c;
    const QString key = sssText(entry, "key");
    if (isMissionTask(entry))
        co_await _run(key, [store, entry] { return store->zoriAction(entry, QStringLiteral("mission_done")); });
    else
        co_await _run(key, [store, entry] {
            return store->action(QStringLiteral("done"), entry, {{QStringLiteral("day"), entry.value(QLatin1String("day"))}});
        });
}

QCoro::Task<> SharedCalendarScreenState::remind(QJsonObject entry, std::optional<int> minutes)
{
    const QString key = sssText(entry, "key");
    co_await _run(key, [this, entry, minutes] { return remindTask(entry, minutes); });
}

QCoro::Task<> SharedCalendarScreenState::remindTask(QJsonObject entry, std::optional<int> minutes)
{
    // No minutes are sent as an explicit null, which differs from 0, a reminder at the time
    // itself.
    co_await c->action(QStringLiteral("remind"), entry,
                       {{QStringLiteral("day"), entry.value(QLatin1String("day"))},
                        {QStringLiteral("minutes"), minutes ? QJsonValue(*minutes) : QJsonValue(QJsonValue::Null)}});
    // Asks whether a value is present, so 0 registers the device as well, while removing a
    // reminder does not. An exception from the action above skips this step.
    if (minutes)
        co_await DeviceTokenService::instance().registerAfterLogin();
}

QCoro::Task<> SharedCalendarScreenState::openActivity(QJsonObject entry)
{
    const QString key = sssText(entry, "key");
    co_await _run(key, [this, entry] { return openTask(entry); });
}

QCoro::Task<> SharedCalendarScreenState::openTask(QJsonObject entry)
{
    QPointer<SharedCalendarScreenState> self(this);
    // Copied before the wait, so the callback does not depend on this object's members afterwards.
    const std::function<void()> onChanged = m_inputs.onChanged;
    std::exception_ptr failure;
    try {
        if (m_inputs.onOpen)
            co_await m_inputs.onOpen(entry.toVariantMap());
    } catch (...) {
        // Kept for later, so the steps below also run after a failure. It is then thrown again for
        // _run to turn into a message.
        failure = std::current_exception();
    }
    // Whatever the activity did, the calendar reads again.
    SharedCalendarStore::invalidateRecent();
    if (self && onChanged)
        onChanged();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SharedCalendarScreenState::discard(QJsonObject entry)
{
    SharedCalendarStore *store = c;
    const QString id = sssText(entry, "id");
    // The busy mark uses the entry's key, while the store looks the rejected change up by its id.
    co_await _run(sssText(entry, "key"), [store, id] { return store->discardRejected(id); });
}

// Does nothing while closed, while another page covers this one, or while the application is known
// to be inactive.
void SharedCalendarScreenState::tick()
{
    if (m_closed || (m_isShown && !m_isShown()))
        return;
    const std::optional<Qt::ApplicationState> state = applicationState ? applicationState() : std::nullopt;
    if (state && *state != Qt::ApplicationActive)
        return;
    ErrorZone::launch(c->retry(), this);
    // Checked after the retry has started: if that already set the store to syncing, the reading
    // is left to a later tick, and loads do not pile up.
    if (!c->loadingTeam() && !c->loadingLearning() && !c->syncing())
        reload();
}
