/*
 * Keeps a child's calendar data on the device and ties it to the signed-in account. open() derives
 * an owner key from the sync scope and token claims, loads the saved document and outbox under
 * that key, shows them, and then either uses a recent cached copy or starts a refresh and a send
 * loop together. The document and the outbox are the shared state: they are saved as one text and
 * cleared together when the account changes. Coroutines here test a QPointer after a suspension
 * before touching members, since the store may be destroyed meanwhile. Saving works only after
 * open() has set the preference key.
 */
#include "features/family/calendar/shared_calendar_store.h"

#include "features/family/calendar/shared_calendar_json_helpers.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/auth/jwt_claims.h"
#include "platform/preferences.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
// Recent copies carry the revision they were made under, so raising this number makes them all
// stale without having to find them. It is a plain int with no locking, which relies on the
// GUI-thread rule.
int s_calendarRevision = 0;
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
// Part of the key under which calendars and unsent commands are stored; with another prefix the
// ones already on a device would no longer be found.
const QString SharedCalendarStore::kPreferencePrefix = QStringLiteral("shared-calendar-v1:");
const QString SharedCalendarStore::kOutboxFull = QStringLiteral("Sync your saved tasks before adding more.");
const QString SharedCalendarStore::kWillRetry = QStringLiteral("Saved on this device · will retry when you reconnect.");
const QString SharedCalendarStore::kCalendarCommands = QStringLiteral("/calendar/commands");
const QString SharedCalendarStore::kZoriCommands = QStringLiteral("/zori/commands");

QString calendarDate(const QDate &date)
{
    // Zero padding makes text order equal date order: 7 March 2025 gives "2025-03-07", which sorts
    // before "2025-03-10". The range and end-date comparisons work on such text.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString calendarDate(const QDateTime &dateTime)
{
    return calendarDate(dateTime.date());
}

std::optional<QString> calendarOwnerKey(const std::optional<QString> &scope, const std::optional<QString> &token)
{
    if (!scope || scope->isEmpty() || !token)
        return std::nullopt;
    const std::optional<QJsonObject> claims = jwt::decodeClaims(*token);
    if (!claims || claims->value(QLatin1String("role")) != QJsonValue(QStringLiteral("player")))
        return std::nullopt;
    // A JSON array keeps the parts apart even when a value contains a separator, so two different
    // children cannot end up with the same joined text. A missing, empty or non-text claim gives
    // no key at all rather than a partial one.
    QJsonArray key{*scope};
    for (const char *name : {"familyId", "playerId", "issuerUid"}) {
        const QJsonValue value = claims->value(QLatin1String(name));
        if (!value.isString() || value.toString().isEmpty())
            return std::nullopt;
        key.append(value);
    }
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

bool calendarOccurs(const QJsonObject &timing, const QString &day)
{
    const QString dateText = textOf(timing.value(QLatin1String("date")));
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    const QDate at = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid() || !at.isValid() || at < date)
        return false;
    const QJsonValue until = timing.value(QLatin1String("until"));
    // The end day itself still counts: with until "2025-03-10" the item occurs on "2025-03-10" but
    // not on "2025-03-11". This is a text comparison, so both sides need the padded form.
    if (json::isPresent(until) && day > textOf(until))
        return false;
    const QString recurrence = textOf(timing.value(QLatin1String("recurrence")));
    if (recurrence == QLatin1String("daily"))
        return true;
    // Qt numbers Monday 1 to Sunday 7. An item that starts on a Saturday therefore first occurs on
    // the Monday after.
    if (recurrence == QLatin1String("weekdays"))
        return at.dayOfWeek() <= 5;
    // Example: a start on Monday 2025-03-03 occurs on 2025-03-10, and not on 2025-03-11.
    if (recurrence == QLatin1String("weekly"))
        return at.dayOfWeek() == date.dayOfWeek();
    // With no recurrence, or one not handled above, the item occurs on its start day only.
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

// Remembers the session revision at construction; available() turns false as soon as the global
// one differs, so a store never carries over to another session. The range end is copied from the
// start, which works because m_rangeStart is declared first.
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
    // Runs once, although the owner may call it before the destructor does. The flag is set first,
    // so notify() stays silent from here on.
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

// Lets work begun under an earlier generation find out after a wait that its result is no longer
// wanted, or that the store has closed.
bool SharedCalendarStore::current(quint64 generation) const
{
    return available() && generation == m_generation;
}

// Uses no member after its waits, so it can finish even if the store has gone; the caller must
// then test its own pointer.
QCoro::Task<std::optional<QString>> SharedCalendarStore::currentOwnerKey() const
{
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
    co_return calendarOwnerKey(scope, token);
}

QCoro::Task<> SharedCalendarStore::_check()
{
    QPointer<SharedCalendarStore> self(this);
    if (available() && m_ownerKey) {
        const std::optional<QString> key = co_await currentOwnerKey();
        if (!self)
            throw SessionChangedError();
        // Availability is tested again because the account may have changed during the wait.
        // m_ownerKey is set here, so a missing key counts as a mismatch.
        if (available() && key == m_ownerKey)
            co_return;
    }
    // An already closed store is left as it is, which avoids a second notification; the caller
    // gets the exception either way.
    if (!m_disposed && !m_closed)
        _invalidate();
    throw SessionChangedError();
}

// Clears only what is in memory; the copy saved on the device, with its unsent commands, is not
// touched. m_closed is set before notify(), so listeners already see available() as false.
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

std::optional<QJsonObject> SharedCalendarStore::_recent() const
{
    const std::optional<QVariantMap> stored = ZoriPresentationCache::read(recentKey());
    if (!stored)
        return std::nullopt;
    const QJsonObject copy = QJsonObject::fromVariantMap(*stored);
    const std::optional<qint64> revision = json::toInteger(copy.value(QLatin1String("revision")));
    // A copy without a readable revision fails here too, since an empty optional is unequal to any
    // number. Both range ends must match exactly; a wider cached range is not cut down.
    if (revision != s_calendarRevision || scText(copy, "from") != calendarDate(m_rangeStart)
        || scText(copy, "to") != calendarDate(m_rangeEnd))
        return std::nullopt;
    const QDateTime saved = QDateTime::fromString(scText(copy, "saved"), Qt::ISODateWithMs);
    const QDateTime now = scNow();
    // A saving time in the future, as after the clock was set back, is refused. With a lifetime of
    // 30 seconds, a copy 29,999 ms old is used and one 30,000 ms old is not.
    if (!saved.isValid() || saved > now || saved.msecsTo(now) >= qint64(kRecentLifetime.count()) * 1000)
        return std::nullopt;
    return copy.value(QLatin1String("data")).toObject();
}

void SharedCalendarStore::readSaved()
{
    // Starts from empty, so a missing, unreadable or wrongly shaped text leaves an empty calendar
    // and outbox instead of the previous contents.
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

QString SharedCalendarStore::savedText() const
{
    QByteArray data = QJsonDocument(m_document).toJson(QJsonDocument::Compact);
    // Above 524,288 bytes the document is stored as empty, while the outbox is always written in
    // full: the calendar can be read again, unsent commands cannot. The document in memory stays
    // as it was.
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
        co_await m_preferences->written();
    } catch (const PreferencesException &) {
        throw FamilyRequestException(kCouldNotSave);
    }
    co_return;
}

// Hands the failure back as a value because C++ forbids co_await inside a catch block; the caller
// can then undo its change and still wait.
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
        // The key goes into a local first, because assigning straight to the member would write to
        // a destroyed store if it went away during the wait. A later open() keeps the first key,
        // and _check() compares the current account with it.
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
        // This text must stay the same between runs, or the saved calendar would not be found. The
        // URL-safe Base64 form avoids the quotes and brackets of the JSON key.
        const QByteArray owner = (*m_ownerKey + QStringLiteral("|true|null")).toUtf8();
        m_preferenceKey = kPreferencePrefix + QString::fromLatin1(owner.toBase64(QByteArray::Base64UrlEncoding));
    }
    readSaved();
    // A recent copy ends the opening without a read or a send, so it is used only when no command
    // is waiting.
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
    feedSharedResult(refresh(), reading);
    feedSharedResult(retry(), sending);
    std::exception_ptr failure;
    // Both steps are awaited even if the first fails, so neither is left unobserved. The first
    // failure is kept and thrown after the loop; no member is touched after these waits, so no
    // pointer test is needed.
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
