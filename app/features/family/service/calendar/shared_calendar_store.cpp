/*
 * Keeps one player's shared calendar: a document read from the server in pages, and an outbox of
 * commands not yet accepted. open() must come first; it settles the owner, loads the saved text,
 * then runs refresh() and retry() side by side unless a recent copy will do. entries() lays the
 * outbox over the document, so a change shows before it is sent. Coroutines check a QPointer after
 * awaiting because the store may be gone by then, and a generation number makes superseded reads
 * drop out. An account change closes the store, after which entries() is empty.
 */
#include "features/family/service/calendar/shared_calendar_store.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/auth/jwt_claims.h"
#include "platform/preferences.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace {
int s_calendarRevision = 0;

QString scText(const QJsonObject &object, const char *key)
{
    return textOf(object.value(QLatin1String(key)));
}

bool scIsLearning(const QJsonObject &entry)
{
    return entry.value(QLatin1String("source")) == QJsonValue(QStringLiteral("learning"));
}

// Replaces or adds each of `rows` by its "key"; a key keeps its first position.
QList<QJsonObject> scPutByKey(QList<QJsonObject> into, const QList<QJsonObject> &rows)
{
    // With `into` holding keys a, b and `rows` holding b, c, the result is a, the new b, c. The
    // last of several rows with the same key wins. If `into` already repeats a key, only its first
    // row is replaced.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < into.size(); ++i) {
        const QString key = scText(into.at(i), "key");
        if (!at.contains(key))
            at.insert(key, i);
    }
    for (const QJsonObject &row : rows) {
        const QString key = scText(row, "key");
        if (const auto found = at.constFind(key); found != at.cend()) {
            into[*found] = row;
        } else {
            at.insert(key, into.size());
            into.append(row);
        }
    }
    return into;
}

QJsonArray scArray(const QList<QJsonObject> &rows)
{
    QJsonArray out;
    for (const QJsonObject &row : rows)
        out.append(row);
    return out;
}

// A query value percent-encoded whole, so "+", "&" and "=" of a cursor stay inside it.
QString scQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QDateTime scNow()
{
    return QDateTime::fromMSecsSinceEpoch(ZoriPresentationCache::now().count() / 1000);
}
} // namespace

const QString SharedCalendarStore::kAccountChanged = QStringLiteral("Your account changed. Reopen Calendar.");
const QString SharedCalendarStore::kReopen = QStringLiteral("Please reopen Calendar after signing in.");
const QString SharedCalendarStore::kOpenFirst = QStringLiteral("Open Calendar first.");
const QString SharedCalendarStore::kCouldNotSave = QStringLiteral("Could not save Calendar on this device.");
const QString SharedCalendarStore::kTooSlow =
    QStringLiteral("Calendar is taking too long. Saved items remain visible. Try again.");
const QString SharedCalendarStore::kOffline = QStringLiteral("Offline · showing your saved calendar.");
const QString SharedCalendarStore::kScheduleUnavailable =
    QStringLiteral("Lessons could not refresh. Saved lessons remain visible.");
const QString SharedCalendarStore::kResponsesUnavailable =
    QStringLiteral("Lessons are ready. Attendance responses could not refresh.");
const QString SharedCalendarStore::kUnfinished = QStringLiteral("Calendar could not finish refreshing. Please retry.");
const QString SharedCalendarStore::kRangeTooLong = QStringLiteral("Choose a shorter calendar range.");
const QString SharedCalendarStore::kPreferencePrefix = QStringLiteral("shared-calendar-v1:");
const QString SharedCalendarStore::kOutboxFull = QStringLiteral("Sync your saved tasks before adding more.");
const QString SharedCalendarStore::kWillRetry = QStringLiteral("Saved on this device · will retry when you reconnect.");
const QString SharedCalendarStore::kCalendarCommands = QStringLiteral("/calendar/commands");
const QString SharedCalendarStore::kZoriCommands = QStringLiteral("/zori/commands");

// Padding to four and two digits gives text such as 2025-03-09, which sorts like the date itself.
// The range tests in this store compare days as strings and depend on that.
QString calendarDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString calendarDate(const QDateTime &dateTime)
{
    return calendarDate(dateTime.date());
}

// Names the account that saved data belongs to, or gives nothing unless the role is player and the
// scope and the three claims are non-empty text. The parts form a JSON array, whose quoting keeps
// two different sets of values from giving the same key.
std::optional<QString> calendarOwnerKey(const std::optional<QString> &scope, const std::optional<QString> &token)
{
    if (!scope || scope->isEmpty() || !token)
        return std::nullopt;
    const std::optional<QJsonObject> claims = jwt::decodeClaims(*token);
    if (!claims || claims->value(QLatin1String("role")) != QJsonValue(QStringLiteral("player")))
        return std::nullopt;
    QJsonArray key{*scope};
    for (const char *name : {"familyId", "playerId", "issuerUid"}) {
        const QJsonValue value = claims->value(QLatin1String(name));
        if (!value.isString() || value.toString().isEmpty())
            return std::nullopt;
        key.append(value);
    }
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

// An unreadable date, or a day before the start, never matches. `until` is inclusive: with until
// 2025-03-14, the 14th still occurs and the 15th does not. A recurrence other than the three
// repeating kinds occurs on the start date alone.
bool calendarOccurs(const QJsonObject &timing, const QString &day)
{
    const QString dateText = textOf(timing.value(QLatin1String("date")));
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    const QDate at = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid() || !at.isValid() || at < date)
        return false;
    const QJsonValue until = timing.value(QLatin1String("until"));
    if (json::isPresent(until) && day > textOf(until))
        return false;
    const QString recurrence = textOf(timing.value(QLatin1String("recurrence")));
    if (recurrence == QLatin1String("daily"))
        return true;
    if (recurrence == QLatin1String("weekdays"))
        return at.dayOfWeek() <= 5;
    if (recurrence == QLatin1String("weekly"))
        return at.dayOfWeek() == date.dayOfWeek();
    return day == dateText;
}

QList<QJsonObject> calendarRows(const QJsonValue &value)
{
    QList<QJsonObject> rows;
    if (!value.isArray())
        return rows;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isObject())
            rows.append(item.toObject());
    }
    return rows;
}

SharedCalendarStore::SharedCalendarStore(FamilyRepository repository, Options options, QObject *parent)
    : QObject(parent),
      m_repository(std::move(repository)),
      m_options(options),
      m_revision(SessionScopeChanges::revision()),
      m_rangeStart(QDateTime::currentDateTime()),
      m_rangeEnd(m_rangeStart)
{
    m_revisionListener = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                 [this] { _invalidate(); });
}

SharedCalendarStore::~SharedCalendarStore()
{
    dispose();
}

int SharedCalendarStore::calendarRevision()
{
    return s_calendarRevision;
}

void SharedCalendarStore::invalidateRecent()
{
    ++s_calendarRevision;
}

void SharedCalendarStore::resetRevisionForTesting()
{
    s_calendarRevision = 0;
}

bool SharedCalendarStore::available() const
{
    return !m_disposed && !m_closed && !SessionScopeChanges::credentialChangeInProgress()
        && !SessionScopeChanges::signedOut() && !SessionScopeChanges::protectedReturnPending()
        && SessionScopeChanges::revision() == m_revision;
}

void SharedCalendarStore::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_revisionListener);
    m_repository.close();
}

void SharedCalendarStore::setRange(QDateTime start, QDateTime end)
{
    m_rangeStart = std::move(start);
    m_rangeEnd = std::move(end);
}

void SharedCalendarStore::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    notify();
}

void SharedCalendarStore::notify()
{
    if (!m_disposed)
        emit changed();
}

// Tested after an await, before a read touches the document. It is false once the store has
// closed, or once a newer refresh or an acknowledged command has raised m_generation.
bool SharedCalendarStore::current(quint64 generation) const
{
    return available() && generation == m_generation;
}

QCoro::Task<std::optional<QString>> SharedCalendarStore::currentOwnerKey() const
{
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
    co_return calendarOwnerKey(scope, token);
}

// Returns normally only if the session still belongs to the owner found by open(). available() is
// asked again after the await, as the session may change while the token is fetched. On a mismatch
// the store closes itself and the caller gets an exception, so no code after the call runs for the
// wrong account.
QCoro::Task<> SharedCalendarStore::_check()
{
    QPointer<SharedCalendarStore> self(this);
    if (available() && m_ownerKey) {
        const std::optional<QString> key = co_await currentOwnerKey();
        if (!self)
            throw FamilyRequestException(kAccountChanged);
        if (available() && key == m_ownerKey)
            co_return;
    }
    if (!m_disposed && !m_closed)
        _invalidate();
    throw FamilyRequestException(kAccountChanged);
}

// Empties what is held in memory and leaves the stored text alone, so commands already stored can
// be read again by a later open() for the same owner.
void SharedCalendarStore::_invalidate()
{
    m_closed = true;
    m_document = QJsonObject();
    m_outbox.clear();
    m_message = kReopen;
    notify();
}

QString SharedCalendarStore::recentKey() const
{
    const QJsonArray parts{m_ownerKey.value_or(QString()), m_repository.basePath(), QStringLiteral("/calendar")};
    return QStringLiteral("calendar:") + QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

// A copy counts only if it was made under the present revision, for exactly this range, and is
// younger than kRecentLifetime. An age equal to the lifetime is already too old, and a stamp lying
// in the future is refused too.
std::optional<QJsonObject> SharedCalendarStore::_recent() const
{
    const std::optional<QVariantMap> stored = ZoriPresentationCache::read(recentKey());
    if (!stored)
        return std::nullopt;
    const QJsonObject copy = QJsonObject::fromVariantMap(*stored);
    const std::optional<qint64> revision = json::toInteger(copy.value(QLatin1String("revision")));
    if (revision != s_calendarRevision || scText(copy, "from") != calendarDate(m_rangeStart)
        || scText(copy, "to") != calendarDate(m_rangeEnd))
        return std::nullopt;
    const QDateTime saved = QDateTime::fromString(scText(copy, "saved"), Qt::ISODateWithMs);
    const QDateTime now = scNow();
    if (!saved.isValid() || saved > now || saved.msecsTo(now) >= qint64(kRecentLifetime.count()) * 1000)
        return std::nullopt;
    return copy.value(QLatin1String("data")).toObject();
}

// Leaves document and outbox empty when nothing is stored or the text does not parse, so open()
// goes on to the server instead of failing. m_preferences and m_preferenceKey must be set first.
void SharedCalendarStore::readSaved()
{
    m_document = QJsonObject();
    m_outbox.clear();
    try {
        const QString text = m_preferences->getString(*m_preferenceKey).value_or(QStringLiteral("{}"));
        QJsonParseError error;
        const QJsonDocument saved = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !saved.isObject())
            return;
        m_document = saved.object().value(QLatin1String("data")).toObject();
        m_outbox = calendarRows(saved.object().value(QLatin1String("pending")));
    } catch (const std::exception &) {
        m_document = QJsonObject();
        m_outbox.clear();
    }
}

// Only the document is subject to the size limit, since it can be read again from the server.
// Beyond the limit it is stored as an empty object, while the pending commands are written in full
// because the server has not accepted them yet.
QString SharedCalendarStore::savedText() const
{
    QByteArray data = QJsonDocument(m_document).toJson(QJsonDocument::Compact);
    if (data.size() > kMaximumStoredBytes)
        data = QByteArrayLiteral("{}");
    const QByteArray pending = QJsonDocument(scArray(m_outbox)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(QByteArrayLiteral("{\"data\":") + data + QByteArrayLiteral(",\"pending\":") + pending
                             + QByteArrayLiteral("}"));
}

QCoro::Task<> SharedCalendarStore::_persist()
{
    if (!m_preferenceKey || !m_preferences)
        throw FamilyRequestException(kOpenFirst);
    // Preferences write synchronously, so writes land in call order.
    try {
        m_preferences->setString(*m_preferenceKey, savedText());
    } catch (const PreferencesException &) {
        throw FamilyRequestException(kCouldNotSave);
    }
    co_return;
}

QCoro::Task<SharedCalendarStore::Written> SharedCalendarStore::persistCaught()
{
    try {
        co_await _persist();
    } catch (...) {
        co_return Written{std::current_exception()};
    }
    co_return Written{};
}

QCoro::Task<> SharedCalendarStore::open(QDateTime start, QDateTime end)
{
    QPointer<SharedCalendarStore> self(this);
    setRange(std::move(start), std::move(end));
    if (!m_ownerKey) {
        std::optional<QString> key = co_await currentOwnerKey();
        if (!self)
            co_return;
        m_ownerKey = std::move(key);
    }
    co_await _check();
    if (!self)
        co_return;
    m_preferences = &Preferences::instance();
    co_await _check();
    if (!self)
        co_return;
    if (!m_preferenceKey) {
        // The owner key is JSON with quotes and brackets; URL-safe base64 turns it into plain
        // characters for a preference name. This text, suffix included, decides where saved data
        // is found, so changing it would leave earlier saves unread.
        const QByteArray owner = (*m_ownerKey + QStringLiteral("|true|null")).toUtf8();
        m_preferenceKey = kPreferencePrefix + QString::fromLatin1(owner.toBase64(QByteArray::Base64UrlEncoding));
    }
    readSaved();
    // With nothing waiting to be sent, a matching recent copy is enough and no calendar request is
    // made. With commands waiting, open() goes on so that retry() gets its chance.
    if (m_outbox.isEmpty()) {
        if (std::optional<QJsonObject> recent = _recent()) {
            m_document = std::move(*recent);
            m_message.reset();
            notify();
            co_return;
        }
    }
    notify();
    SharedResult<> reading;
    SharedResult<> sending;
    // Both are started before either is awaited. The loop then waits for both even if the first
    // throws, and the first failure is passed on only after that. It touches only locals, as the
    // store may be gone by then.
    feedSharedResult(refresh(), reading);
    feedSharedResult(retry(), sending);
    std::exception_ptr failure;
    for (const SharedResult<> &step : {reading, sending}) {
        try {
            co_await step;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Callers asking for the range already being read wait for that run. Another range, or `force`,
// raises m_generation, which makes the earlier run's remaining results count for nothing.
QCoro::Task<> SharedCalendarStore::refresh(bool force)
{
    if (!available())
        co_return;
    const QString first = calendarDate(m_rangeStart);
    const QString last = calendarDate(m_rangeEnd);
    const QString range = first + QLatin1Char('|') + last;
    if (!force && range == m_lastRange && m_running) {
        const SharedResult<> running = *m_running;
        co_await running;
        co_return;
    }
    const quint64 generation = ++m_generation;
    m_lastRange = range;
    if (m_ownerKey)
        ZoriPresentationCache::forget(recentKey());
    SharedResult<> run;
    // Set before _refresh() starts: that run may end without suspending, and its reset of
    // m_running must come last.
    m_running = run;
    feedSharedResult(_refresh(generation, first, last), run);
    co_await run;
}

QCoro::Task<> SharedCalendarStore::_refresh(quint64 generation, QString first, QString last)
{
    QPointer<SharedCalendarStore> self(this);
    // Compared again before a recent copy is stored: a command queued or acknowledged during the
    // read raises the revision, and what was read may then be out of date.
    const int calendarRevisionAtStart = s_calendarRevision;
    m_loadingTeam = m_loadingLearning = true;
    m_message.reset();
    notify();

    std::exception_ptr failure;
    try {
        co_await _check();
        if (self && current(generation) && !m_sectionsUnsupported) {
            SharedResult<> team;
            SharedResult<> learning;
            feedSharedResult(readTracked(QStringLiteral("team"), generation, first, last), team);
            feedSharedResult(readTracked(QStringLiteral("learning"), generation, first, last), learning);
            std::exception_ptr sectionFailure;
            // Both sections are awaited whatever happens to the first. Status 400 is taken to mean
            // that the server does not accept sections; m_sectionsUnsupported then stays set and
            // the read is repeated without one. The first failure of another kind is passed on
            // instead and skips that repeat.
            for (const SharedResult<> &section : {team, learning}) {
                try {
                    co_await section;
                } catch (const FamilyRequestException &e) {
                    if (e.status() == 400) {
                        if (self)
                            m_sectionsUnsupported = true;
                    } else if (!sectionFailure) {
                        sectionFailure = std::current_exception();
                    }
                } catch (...) {
                    if (!sectionFailure)
                        sectionFailure = std::current_exception();
                }
            }
            if (sectionFailure)
                std::rethrow_exception(sectionFailure);
        }
        if (self && current(generation) && m_sectionsUnsupported) {
            m_loadingTeam = m_loadingLearning = true;
            notify();
            co_await _readSection(std::nullopt, generation, first, last);
        }
        // Only a complete result is kept as recent: a message means some part could not refresh,
        // and with commands waiting open() would not use the copy anyway.
        if (self && current(generation) && !m_message && m_outbox.isEmpty()
            && s_calendarRevision == calendarRevisionAtStart) {
            ZoriPresentationCache::remember(
                recentKey(), QJsonObject{{QStringLiteral("revision"), calendarRevisionAtStart},
                                         {QStringLiteral("saved"), scNow().toString(Qt::ISODateWithMs)},
                                         {QStringLiteral("from"), first},
                                         {QStringLiteral("to"), last},
                                         {QStringLiteral("data"), m_document}}
                                 .toVariantMap());
        }
    } catch (...) {
        // Kept for later because C++ does not allow co_await in a catch handler, and the refused
        // case below has to await _persist().
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure && current(generation)) {
        bool refused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const TimeoutException &) {
            m_message = kTooSlow;
        } catch (const FamilyRequestException &e) {
            m_message = e.message();
            refused = e.status() == 401 || e.status() == 403;
        } catch (...) {
            m_message = kOffline;
        }
        // Status 401 or 403 closes the store and writes an empty document over the saved one. The
        // outbox is untouched, so unsent commands are still in the stored text.
        if (refused) {
            m_document = QJsonObject();
            m_closed = true;
            try {
                co_await _persist();
            } catch (...) {
                // The message already tells the child to sign in again.
            }
            if (!self)
                co_return;
        }
    }
    // Tests the number alone and not current(), so the loading flags also clear when this run
    // ended by closing the store. A newer run owns the flags, the range and m_running, so an older
    // one must leave them.
    if (generation == m_generation) {
        m_loadingTeam = m_loadingLearning = false;
        m_lastRange.clear();
        m_running.reset();
        notify();
    }
}

// Clears the section's own flag whether it succeeded or failed, so one half of the calendar can
// stop showing as loading while the other is still being read.
QCoro::Task<> SharedCalendarStore::readTracked(QString section, quint64 generation, QString first, QString last)
{
    QPointer<SharedCalendarStore> self(this);
    std::exception_ptr failure;
    try {
        co_await _readSection(section, generation, first, last);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && current(generation)) {
        if (section == QLatin1String("team"))
            m_loadingTeam = false;
        else
            m_loadingLearning = false;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Puts pages on screen as they come. Rows are only added or replaced here; rows the server no
// longer has stay until _readSection() has every page and can tell what is missing. The document
// is taken afresh from m_document, since the team and learning reads both write to it.
void SharedCalendarStore::showPage(const QJsonObject &page, const QList<QJsonObject> &collected)
{
    QJsonObject document = m_document;
    for (auto it = page.begin(); it != page.end(); ++it)
        document.insert(it.key(), it.value());
    document.insert(QStringLiteral("entries"),
                    scArray(scPutByKey(calendarRows(m_document.value(QLatin1String("entries"))), collected)));
    m_document = document;
    notify();
}

QCoro::Task<> SharedCalendarStore::_readSection(std::optional<QString> section, quint64 generation, QString first,
                                                QString last)
{
    QPointer<SharedCalendarStore> self(this);
    // One deadline covers all pages of the section. Each request gets what is left, so a slow
    // first page shortens the time for the next.
    const QDeadlineTimer deadline(m_options.sectionDeadline);
    QList<QJsonObject> collected;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    std::optional<QJsonObject> head;
    int pages = 0;
    do {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("fromDay"), scQueryValue(first));
        query.addQueryItem(QStringLiteral("toDay"), scQueryValue(last));
        if (section)
            query.addQueryItem(QStringLiteral("section"), scQueryValue(*section));
        if (cursor)
            query.addQueryItem(QStringLiteral("after"), scQueryValue(*cursor));
        const auto left = deadline.remainingTimeAsDuration();
        if (left < std::chrono::microseconds(1))
            throw TimeoutException(QStringLiteral("Calendar refresh"));
        // Rounds up, so that 400 microseconds left becomes a limit of 1 ms and not 0.
        const auto limit = std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(1));
        const QJsonObject page = co_await withTimeLimit(
            m_repository.request(QStringLiteral("/calendar?") + query.toString(QUrl::FullyEncoded)), limit,
            QStringLiteral("Calendar refresh"));
        if (!self)
            co_return;
        co_await _check();
        if (!self || !current(generation))
            co_return;
        // The first page's fields are written over the document again at the end, so differing
        // values from later pages, such as their nextCursor, do not last.
        if (!head)
            head = page;

        // Taken before showPage() replaces these rows. If a lesson comes without its attendance
        // requests, the type and status shown before are carried over from the row with the same
        // key. A field the old lesson lacks reads as undefined, and inserting that in a
        // QJsonObject removes the key.
        const QList<QJsonObject> oldEntries = calendarRows(m_document.value(QLatin1String("entries")));
        for (QJsonObject entry : calendarRows(page.value(QLatin1String("entries")))) {
            const QJsonValue lessonValue = entry.value(QLatin1String("lesson"));
            if (scText(entry, "kind") == QLatin1String("lesson") && lessonValue.isObject()
                && lessonValue.toObject().value(QLatin1String("requestsAvailable")) == QJsonValue(false)) {
                const QString key = scText(entry, "key");
                const auto old = std::find_if(oldEntries.cbegin(), oldEntries.cend(),
                                              [&](const QJsonObject &row) { return scText(row, "key") == key; });
                if (old != oldEntries.cend() && old->value(QLatin1String("lesson")).isObject()) {
                    const QJsonObject oldLesson = old->value(QLatin1String("lesson")).toObject();
                    QJsonObject lesson = lessonValue.toObject();
                    lesson.insert(QStringLiteral("requestType"), oldLesson.value(QLatin1String("requestType")));
                    lesson.insert(QStringLiteral("requestStatus"), oldLesson.value(QLatin1String("requestStatus")));
                    entry.insert(QStringLiteral("lesson"), lesson);
                }
            }
            collected.append(entry);
        }
        showPage(page, collected);

        const QJsonValue next = page.value(QLatin1String("nextCursor"));
        cursor = next.isString() && !next.toString().isEmpty() ? std::optional<QString>(next.toString()) : std::nullopt;
        ++pages;
        // A cursor seen before would lead round in a circle, and the page limit ends a list that
        // keeps offering new ones. Both throw after showPage(), so the rows read so far remain in
        // the document but no old row is removed.
        if (pages > kMaximumPages || (cursor && seenCursors.contains(*cursor)))
            throw FamilyRequestException(kUnfinished);
        if (cursor)
            seenCursors.insert(*cursor);
        if (collected.size() > kMaximumEntries)
            throw FamilyRequestException(kRangeTooLong);
    } while (cursor);

    if (!current(generation))
        co_return;
    const bool scheduleUnavailable = head->value(QLatin1String("scheduleUnavailable")) == QJsonValue(true);
    // Drops rows of this range and section that the server did not return, which is how deletions
    // reach the screen. Days outside the range, rows of the other section, and lessons while the
    // schedule is unavailable are kept. For the team section a learning row gives true != false
    // and stays.
    QList<QJsonObject> merged;
    for (const QJsonObject &entry : calendarRows(m_document.value(QLatin1String("entries")))) {
        const QString day = scText(entry, "day");
        const bool outside = day < first || day > last;
        const bool otherSection = section && scIsLearning(entry) != (*section == QLatin1String("learning"));
        const bool keptLesson = scheduleUnavailable && scText(entry, "kind") == QLatin1String("lesson");
        if (outside || otherSection || keptLesson)
            merged.append(entry);
    }
    merged = scPutByKey(merged, collected);
    // Cuts from the front, where the kept rows stand. `collected` is within the limit by itself,
    // so the rows appended from it survive.
    if (merged.size() > kMaximumEntries)
        merged = merged.mid(merged.size() - kMaximumEntries);
    QJsonObject document = m_document;
    for (auto it = head->begin(); it != head->end(); ++it)
        document.insert(it.key(), it.value());
    document.insert(QStringLiteral("entries"), scArray(merged));
    m_document = document;

    co_await _persist();
    if (!self || !current(generation))
        co_return;
    const bool responsesUnavailable = std::any_of(collected.cbegin(), collected.cend(), [](const QJsonObject &entry) {
        return scText(entry, "kind") == QLatin1String("lesson")
            && entry.value(QLatin1String("lesson")).toObject().value(QLatin1String("requestsAvailable")) == QJsonValue(false);
    });
    if (scheduleUnavailable)
        m_message = kScheduleUnavailable;
    else if (responsesUnavailable)
        m_message = kResponsesUnavailable;
    notify();
}

// Turns an item with its timing into one row for each day of the current range on which it occurs.
// Fields tied to a single occurrence, such as key, day and pending, are overwritten, so an
// existing row can serve as the item.
QList<QJsonObject> SharedCalendarStore::_project(const QJsonObject &item, const QString &id, bool pending,
                                                 const std::optional<QString> &syncError) const
{
    QList<QJsonObject> out;
    const QJsonObject timing = item.value(QLatin1String("timing")).toObject();
    const QString recurrence = textOf(timing.value(QLatin1String("recurrence")));
    const QDate start = QDate::fromString(textOf(timing.value(QLatin1String("date"))), Qt::ISODate);
    const QDate last = m_rangeEnd.date();
    for (QDate date = m_rangeStart.date(); date.isValid() && date <= last; date = date.addDays(1)) {
        const QString day = calendarDate(date);
        if (!calendarOccurs(timing, day))
            continue;
        QJsonObject occurrence = item;
        occurrence.insert(QStringLiteral("id"), id);
        occurrence.insert(QStringLiteral("key"), id + QLatin1Char(':') + day);
        occurrence.insert(QStringLiteral("day"), day);
        occurrence.insert(QStringLiteral("source"), QStringLiteral("team"));
        occurrence.insert(QStringLiteral("pending"), pending);
        const QJsonValue states = item.value(QLatin1String("states"));
        occurrence.insert(QStringLiteral("states"), states.isObject() ? states : QJsonObject());
        if (syncError)
            occurrence.insert(QStringLiteral("syncError"), *syncError);
        else
            occurrence.remove(QStringLiteral("syncError"));
        // Counts from the start date, in weeks for weekly and otherwise in days. An item starting
        // on Monday 2025-03-03 has weekly index 14 / 7 = 2 on 2025-03-17, while with weekdays the
        // next Monday is 7 and not 5, because weekend days count too.
        qint64 index = 0;
        if (recurrence != QLatin1String("none")) {
            index = start.daysTo(date);
            if (recurrence == QLatin1String("weekly"))
                index /= 7;
        }
        occurrence.insert(QStringLiteral("occurrence"), index);
        out.append(occurrence);
    }
    return out;
}

QList<QJsonObject> SharedCalendarStore::entries() const
{
    if (!available())
        return {};
    const QString first = calendarDate(m_rangeStart);
    const QString last = calendarDate(m_rangeEnd);
    QList<QJsonObject> rows;
    for (const QJsonObject &entry : calendarRows(m_document.value(QLatin1String("entries")))) {
        const QString day = scText(entry, "day");
        if (day >= first && day <= last)
            rows.append(entry);
    }
    // Commands are replayed in the order they were queued, so a delete after a save wins. Only
    // save and delete change the rows here; other kinds have no effect before the server has
    // accepted them.
    for (const QJsonObject &command : m_outbox) {
        const QJsonObject body = command.value(QLatin1String("body")).toObject();
        const QString kind = scText(body, "kind");
        const QString id = scText(body, "id");
        const auto sameId = [&id](const QJsonObject &row) { return scText(row, "id") == id; };
        if (kind == QLatin1String("delete")) {
            rows.removeIf(sameId);
        } else if (kind == QLatin1String("save")) {
            const auto found = std::find_if(rows.cbegin(), rows.cend(), sameId);
            // A save need only carry the changed fields: they go over the first row with the same
            // id, or over an empty object when the range has none. The rows of that id are then
            // replaced together, since a new timing can move each occurrence.
            QJsonObject item = found != rows.cend() ? *found : QJsonObject();
            const QJsonObject changes = body.value(QLatin1String("entry")).toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                item.insert(it.key(), it.value());
            item.insert(QStringLiteral("needsReview"), command.value(QLatin1String("needsReview")) == QJsonValue(true));
            rows.removeIf(sameId);
            const QJsonValue error = command.value(QLatin1String("error"));
            rows.append(_project(item, id, true, error.isString() ? std::optional<QString>(error.toString()) : std::nullopt));
        }
    }
    // The text compared is day, space, start time, so it sorts by time only while startTime has a
    // fixed width, such as 08:00 before 15:30. Rows that tie keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const auto order = [](const QJsonObject &row) {
            return scText(row, "day") + QLatin1Char(' ')
                + textOf(row.value(QLatin1String("timing")).toObject().value(QLatin1String("startTime")));
        };
        return order(a) < order(b);
    });
    return rows;
}

qsizetype SharedCalendarStore::indexOfBody(const QList<QJsonObject> &outbox, const QJsonValue &body)
{
    for (qsizetype i = 0; i < outbox.size(); ++i) {
        if (outbox.at(i).value(QLatin1String("body")) == body)
            return i;
    }
    return -1;
}

QCoro::Task<> SharedCalendarStore::action(QString kind, QJsonObject entry, QJsonObject extra)
{
    // The requestId is made once and stored with the body, so a command sent again after a failure
    // carries the same id. `extra` goes in last and replaces a field of the same name.
    QJsonObject body{{QStringLiteral("kind"), kind},
                     {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {QStringLiteral("id"), entry.value(QLatin1String("id"))}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    co_await queue(std::move(body));
}

QCoro::Task<> SharedCalendarStore::zoriAction(QJsonObject entry, QString kind, std::optional<QString> decision)
{
    const QJsonValue missionId = entry.value(QLatin1String("missionId"));
    QJsonObject body{{QStringLiteral("kind"), kind},
                     {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {QStringLiteral("missionId"), json::isPresent(missionId) ? missionId : entry.value(QLatin1String("id"))},
                     {QStringLiteral("occurrence"), entry.contains(QLatin1String("occurrence"))
                                                        ? entry.value(QLatin1String("occurrence"))
                                                        : QJsonValue(QJsonValue::Null)}};
    if (decision)
        body.insert(QStringLiteral("decision"), *decision);
    co_await queue(std::move(body), kZoriCommands);
}

QCoro::Task<> SharedCalendarStore::queue(QJsonObject body, std::optional<QString> endpoint)
{
    QPointer<SharedCalendarStore> self(this);
    co_await _check();
    if (!self)
        co_return;
    if (m_outbox.size() >= kMaximumCommands)
        throw FamilyRequestException(kOutboxFull);
    invalidateRecent();
    // Stored before it is sent, so it outlives a restart. If the write fails the command is taken
    // out again and the caller gets the error; otherwise sending is launched without being
    // awaited, and queue() ends.
    m_outbox.append(QJsonObject{{QStringLiteral("path"), endpoint.value_or(kCalendarCommands)}, {QStringLiteral("body"), body}});
    const std::exception_ptr failure = (co_await persistCaught()).failure;
    if (!self)
        co_return;
    if (failure) {
        const qsizetype at = indexOfBody(m_outbox, body);
        if (at >= 0)
            m_outbox.removeAt(at);
        std::rethrow_exception(failure);
    }
    ++m_changeCount;
    notify();
    ErrorZone::launch(retry(), this);
}

// Sends waiting commands one at a time, oldest first. m_syncing lets only one run go; a command
// queued meanwhile is picked up by the loop, which looks at m_outbox anew on each pass. With
// `review`, commands the server had rejected are tried again.
QCoro::Task<> SharedCalendarStore::retry(bool review)
{
    if (m_syncing || !available() || m_outbox.isEmpty())
        co_return;
    QPointer<SharedCalendarStore> self(this);
    if (review) {
        for (QJsonObject &command : m_outbox)
            command.remove(QStringLiteral("needsReview"));
    }
    m_syncing = true;
    notify();

    bool sent = false;
    std::exception_ptr outer;
    try {
        while (!m_outbox.isEmpty() && available()) {
            co_await _check();
            if (!self)
                co_return;
            const auto next = std::find_if(m_outbox.cbegin(), m_outbox.cend(), [](const QJsonObject &command) {
                return command.value(QLatin1String("needsReview")) != QJsonValue(true);
            });
            if (next == m_outbox.cend())
                break;
            const QJsonValue body = next->value(QLatin1String("body"));
            const QString path = textOf(next->value(QLatin1String("path")));

            QJsonObject answer;
            std::exception_ptr failure;
            try {
                answer = co_await m_repository.request(path, std::nullopt, body.toObject());
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;

            if (!failure) {
                co_await _check();
                if (!self)
                    co_return;
                for (const QJsonObject &player : calendarRows(m_document.value(QLatin1String("players"))))
                    ZoriPresentationCache::forget(QStringLiteral("child:player:") + textOf(player.value(QLatin1String("playerId"))));
                _acknowledge(body.toObject(), answer);
                const qsizetype at = indexOfBody(m_outbox, body);
                if (at >= 0)
                    m_outbox.removeAt(at);
                co_await _persist();
                if (!self)
                    co_return;
                sent = true;
                continue;
            }

            std::optional<int> status;
            std::optional<QString> message;
            try {
                std::rethrow_exception(failure);
            } catch (const FamilyRequestException &e) {
                status = e.status();
                message = e.message();
            } catch (...) {
            }
            // A failure that is not a FamilyRequestException leaves the command unmarked in the
            // outbox for a later retry().
            if (!message) {
                if (!m_closed)
                    m_message = kWillRetry;
                break;
            }
            // A store the account change already closed shows nothing more.
            const bool invalidated = m_closed;
            if (status == 401 || status == 403) {
                m_closed = true;
                m_document = QJsonObject();
            }
            // These three statuses mark the command for review, and the loop then passes over it
            // to the next one. Another status, say 500, stores the error but stops the loop,
            // leaving the command to be sent by a later retry(). After 401 or 403 the store is
            // closed, so nothing is marked or written.
            const bool rejected = status == 400 || status == 409 || status == 422;
            if (available()) {
                const qsizetype at = indexOfBody(m_outbox, body);
                if (at >= 0) {
                    m_outbox[at].insert(QStringLiteral("error"), *message);
                    if (rejected)
                        m_outbox[at].insert(QStringLiteral("needsReview"), true);
                }
                co_await _persist();
                if (!self)
                    co_return;
            }
            if (!invalidated)
                m_message = *message;
            if (!(rejected && available()))
                break;
        }
    } catch (...) {
        outer = std::current_exception();
    }
    if (!self)
        co_return;
    // Reached on success and failure alike; the earlier returns happen only when the store is
    // gone. Left set, m_syncing would block further sending.
    m_syncing = false;
    notify();
    if (outer)
        std::rethrow_exception(outer);
    if (sent && available())
        co_await refresh(true);
}

// Removes only commands marked for review with this id; others for the same item still wait to be
// sent. If the write fails, the removed ones are added to the present outbox, so a command queued
// meanwhile is not lost.
QCoro::Task<> SharedCalendarStore::discardRejected(QString id)
{
    QPointer<SharedCalendarStore> self(this);
    co_await _check();
    if (!self)
        co_return;
    QList<QJsonObject> removed;
    QList<QJsonObject> kept;
    for (const QJsonObject &command : std::as_const(m_outbox)) {
        const bool match = command.value(QLatin1String("needsReview")) == QJsonValue(true)
            && scText(command.value(QLatin1String("body")).toObject(), "id") == id;
        (match ? removed : kept).append(command);
    }
    m_outbox = kept;
    const std::exception_ptr failure = (co_await persistCaught()).failure;
    if (!self)
        co_return;
    if (failure) {
        m_outbox.append(removed);
        std::rethrow_exception(failure);
    }
    if (!removed.isEmpty()) {
        ++m_changeCount;
        notify();
    }
}

// Enters an accepted command into the document, so the change stays visible once its outbox entry
// is gone and before the next refresh. A kind not handled here leaves the rows alone but still
// makes running reads stale.
void SharedCalendarStore::_acknowledge(const QJsonObject &body, const QJsonObject &answer)
{
    invalidateRecent();
    ++m_changeCount;
    QList<QJsonObject> rows = calendarRows(m_document.value(QLatin1String("entries")));
    const QString kind = scText(body, "kind");
    const QString id = scText(body, "id");
    const auto sameId = [&id](const QJsonObject &row) { return scText(row, "id") == id; };
    if (kind == QLatin1String("save")) {
        const auto found = std::find_if(rows.cbegin(), rows.cend(), sameId);
        QJsonObject item = found != rows.cend() ? *found : QJsonObject();
        const QJsonObject changes = body.value(QLatin1String("entry")).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            item.insert(it.key(), it.value());
        // The version is taken to rise by one: a save sent with version 3 leaves 4, and a save
        // without one leaves 1. An answer with a timing overrides this below if it has its own
        // version.
        item.insert(QStringLiteral("version"), json::toInteger(body.value(QLatin1String("version"))).value_or(0) + 1);
        const QJsonValue answered = answer.value(QLatin1String("item"));
        if (scText(item, "kind") == QLatin1String("player_task")) {
            const QJsonValue missionId = answered.toObject().value(QLatin1String("id"));
            item.insert(QStringLiteral("missionId"), json::isPresent(missionId) ? missionId : body.value(QLatin1String("id")));
        }
        if (answered.isObject() && answered.toObject().value(QLatin1String("timing")).isObject()) {
            const QJsonObject fields = answered.toObject();
            for (auto it = fields.begin(); it != fields.end(); ++it)
                item.insert(it.key(), it.value());
        }
        rows.removeIf(sameId);
        rows.append(_project(item, id));
    } else if (kind == QLatin1String("delete")) {
        rows.removeIf(sameId);
    } else if (kind == QLatin1String("done")) {
        // Approval goes to each player on that day's row only; other occurrences of the item keep
        // their states.
        const QString day = scText(body, "day");
        for (QJsonObject &row : rows) {
            if (!sameId(row) || scText(row, "day") != day)
                continue;
            QJsonObject states;
            for (const QJsonValue &player : row.value(QLatin1String("playerIds")).toArray())
                states.insert(textOf(player), QStringLiteral("APPROVED"));
            row.insert(QStringLiteral("states"), states);
        }
    }
    QJsonObject document = m_document;
    document.insert(QStringLiteral("entries"), scArray(rows));
    m_document = document;
    // A read still running may have been answered before the command took effect, so its
    // generation is made stale. That run will then skip its own clean-up in _refresh(), which is
    // why the range, m_running and the loading flags are cleared here.
    ++m_generation;
    m_lastRange.clear();
    m_running.reset();
    m_loadingTeam = m_loadingLearning = false;
}
