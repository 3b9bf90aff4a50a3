/*
 * Turns calendar and Zori actions into commands that wait in m_outbox until the service confirms
 * them. action() and zoriAction() build a command body with a fresh request id, queue() saves it
 * before anything is sent, and retry() sends the waiting commands one after another. A confirmed
 * command is folded into m_document by _acknowledge() and then leaves the outbox. Meanwhile
 * entries() lays the waiting saves and deletes over the stored rows, so a change shows before the
 * service has it. Every wait can outlast the store or see the outbox change, so the code checks a
 * QPointer after it and finds commands again by their body.
 */
#include "features/family/calendar/shared_calendar_store.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/calendar/shared_calendar_json_helpers.h"
#include "kit/zori/zori_presentation_cache.h"
#include "core/utils/json_read.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

// Whether the service's answer to a command shows that it took that command: a calendar command
// is answered with "ok" true, its request id or the changed item; a Zori command with the item.
bool scAnswerConfirms(const QJsonObject &body, const QJsonObject &answer)
{
    // A changed item is proof enough for both sorts of command, so it is tested before the kinds
    // part ways.
    if (answer.value(QLatin1String("item")).isObject())
        return true;
    if (body.value(QLatin1String("kind")).toString().startsWith(QLatin1String("mission_")))
        return false;
    // The isString() test matters: two missing request ids would both be undefined, compare as
    // equal and pass for a confirmation.
    const QJsonValue requestId = answer.value(QLatin1String("requestId"));
    return answer.value(QLatin1String("ok")) == QJsonValue(true)
        || (requestId.isString() && requestId == body.value(QLatin1String("requestId")));
}

} // namespace

// Expands one stored item into a row for each day of the current range on which its timing occurs.
// Fields that belong to a row (id, key, day, source, pending, states, syncError, occurrence) are
// overwritten, so an existing row can serve as the item without its old day leaking through. The
// key joins id and day, which keeps the rows of a repeating item apart.
QList<QJsonObject> SharedCalendarStore::_project(const QJsonObject &item, const QString &id, bool pending,
                                                 const std::optional<QString> &syncError) const
{
    QList<QJsonObject> out;
    const QJsonObject timing = item.value(QLatin1String("timing")).toObject();
    const QString recurrence = textOf(timing.value(QLatin1String("recurrence")));
    const QDate start = QDate::fromString(textOf(timing.value(QLatin1String("date"))), Qt::ISODate);
    const QDate last = m_rangeEnd.date();
    // Both ends of the range count. An invalid start date ends the loop at once and gives no rows.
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
        // A row reused as the item may carry the error of an earlier attempt, so without an error
        // the field has to be removed, not just left alone.
        if (syncError)
            occurrence.insert(QStringLiteral("syncError"), *syncError);
        else
            occurrence.remove(QStringLiteral("syncError"));
        // Numbers the repeats from the item's start date. For a start on the 3rd and a row on the
        // 17th the distance is 14 days: a weekly item gets 14 / 7 = 2, other repeating items get
        // 14, and an item with recurrence "none" stays at 0.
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

// Builds the rows to show: stored entries within the range, then the outbox applied in queue
// order. Only "save" and "delete" alter rows here; a waiting command of another kind leaves them
// as stored until it is acknowledged. Nothing in m_document or m_outbox is changed.
QList<QJsonObject> SharedCalendarStore::entries() const
{
    if (!available())
        return {};
    const QString first = calendarDate(m_rangeStart);
    const QString last = calendarDate(m_rangeEnd);
    QList<QJsonObject> rows;
    for (const QJsonObject &entry : calendarRows(m_document.value(QLatin1String("entries")))) {
        // Days are compared as text, both ends included, so this relies on a day format whose text
        // order is also date order.
        const QString day = scText(entry, "day");
        if (day >= first && day <= last)
            rows.append(entry);
    }
    for (const QJsonObject &command : m_outbox) {
        const QJsonObject body = command.value(QLatin1String("body")).toObject();
        const QString kind = scText(body, "kind");
        const QString id = scText(body, "id");
        const auto sameId = [&id](const QJsonObject &row) { return scText(row, "id") == id; };
        if (kind == QLatin1String("delete")) {
            rows.removeIf(sameId);
        } else if (kind == QLatin1String("save")) {
            // The first row with this id serves as the base and the command's fields go on top.
            // Because earlier commands have already been applied, two waiting saves of one item
            // add up: the second starts from the result of the first. With no such row in the
            // range, the item consists of the command's fields alone.
            const auto found = std::find_if(rows.cbegin(), rows.cend(), sameId);
            QJsonObject item = found != rows.cend() ? *found : QJsonObject();
            const QJsonObject changes = body.value(QLatin1String("entry")).toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                item.insert(it.key(), it.value());
            item.insert(QStringLiteral("needsReview"), command.value(QLatin1String("needsReview")) == QJsonValue(true));
            // All rows of the id go, not just the one used as base, since the save may have moved
            // or shortened a repeating item; _project then rebuilds them from the new timing.
            rows.removeIf(sameId);
            const QJsonValue error = command.value(QLatin1String("error"));
            rows.append(_project(item, id, true, error.isString() ? std::optional<QString>(error.toString()) : std::nullopt));
        }
    }
    // Orders by day, then start time. The sort is stable, so rows with the same day and time keep
    // their order, with projected saves after the stored rows.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const auto order = [](const QJsonObject &row) {
            return scText(row, "day") + QLatin1Char(' ')
                + textOf(row.value(QLatin1String("timing")).toObject().value(QLatin1String("startTime")));
        };
        return order(a) < order(b);
    });
    return rows;
}

// Finds a command by its whole body and returns -1 when it is gone. The request id inside the body
// tells apart two otherwise equal commands, and the search still works after other commands were
// added or removed during a wait, when a remembered index or iterator would not.
qsizetype SharedCalendarStore::indexOfBody(const QList<QJsonObject> &outbox, const QJsonValue &body)
{
    for (qsizetype i = 0; i < outbox.size(); ++i) {
        if (outbox.at(i).value(QLatin1String("body")) == body)
            return i;
    }
    return -1;
}

// Builds a calendar command for an entry and queues it. Kind-specific fields come through extra: a
// save needs "entry" and "version", a done needs "day", as _acknowledge reads them. Extra is
// inserted last, so a key such as "id" in it replaces the value set here.
QCoro::Task<> SharedCalendarStore::action(QString kind, QJsonObject entry, QJsonObject extra)
{
    QJsonObject body{{QStringLiteral("kind"), kind},
                     {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {QStringLiteral("id"), entry.value(QLatin1String("id"))}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    co_await queue(std::move(body));
}

// Builds a mission command. The mission is named by the entry's missionId when present, otherwise
// by the entry's own id. A missing occurrence is sent as an explicit null, while a missing
// decision is left out of the body.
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

// Saves a command, then starts sending without waiting for it. The caller therefore learns of a
// full outbox or a failed save by exception, but not of a failed send, which retry() records in
// the store instead.
QCoro::Task<> SharedCalendarStore::queue(QJsonObject body, std::optional<QString> endpoint)
{
    QPointer<SharedCalendarStore> self(this);
    co_await _check();
    if (!self)
        co_return;
    // Rejected commands that still wait for review count towards this limit too.
    if (m_outbox.size() >= kMaximumCommands)
        throw FamilyRequestException(kOutboxFull);
    invalidateRecent();
    m_outbox.append(QJsonObject{{QStringLiteral("path"), endpoint.value_or(kCalendarCommands)}, {QStringLiteral("body"), body}});
    const std::exception_ptr failure = (co_await persistCaught()).failure;
    if (!self)
        co_return;
    if (failure) {
        // A command that could not be saved is taken back, so the caller's error means it is not
        // queued. It is looked up anew because the outbox may have changed while the save ran.
        const qsizetype at = indexOfBody(m_outbox, body);
        if (at >= 0)
            m_outbox.removeAt(at);
        std::rethrow_exception(failure);
    }
    ++m_changeCount;
    notify();
    // If a sending loop is already running, this call returns at once; that loop looks at the
    // outbox again on each pass and picks up the new command.
    ErrorZone::launch(retry(), this);
}

// Sends waiting commands until none is left to send or a failure stops the loop. m_syncing keeps
// it to one loop at a time, so a command is not sent twice side by side. With review set, rejected
// commands lose their mark first and are tried again.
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
            // Commands marked for review are passed over, so one rejected change does not hold up
            // those behind it.
            const auto next = std::find_if(m_outbox.cbegin(), m_outbox.cend(), [](const QJsonObject &command) {
                return command.value(QLatin1String("needsReview")) != QJsonValue(true);
            });
            if (next == m_outbox.cend())
                break;
            // Body and path are copied before the request: the iterator into m_outbox may be
            // invalid once the coroutine has been suspended.
            const QJsonValue body = next->value(QLatin1String("body"));
            const QString path = textOf(next->value(QLatin1String("path")));

            QJsonObject answer;
            std::exception_ptr failure;
            try {
                answer = co_await m_repository.request(path, std::nullopt, body.toObject());
                // An answer that says nothing of the command may not have applied it: it stays
                // saved and goes again with its request id.
                if (!scAnswerConfirms(body.toObject(), answer))
                    throw FormatException(QStringLiteral("Calendar command not confirmed"));
            } catch (...) {
                // The exception is kept for later because co_await is not allowed inside a catch
                // handler, and the handling below has to wait for a save.
                failure = std::current_exception();
            }
            if (!self)
                co_return;

            if (!failure) {
                // Checked again after the request and before the answer touches the document. If
                // this throws, the command is still in the outbox.
                co_await _check();
                if (!self)
                    co_return;
                for (const QJsonObject &player : calendarRows(m_document.value(QLatin1String("players"))))
                    ZoriPresentationCache::forget(QStringLiteral("child:player:") + textOf(player.value(QLatin1String("playerId"))));
                // No wait lies between folding the change into the document and dropping the
                // command, so entries() cannot be called in between and show the change twice or
                // not at all.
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
            } catch (const SessionChangedError &) {
                message = kAccountChanged;
            } catch (const FamilyRequestException &e) {
                status = e.status();
                message = e.message();
            } catch (...) {
            }
            // No message means neither a service refusal nor a session change, for example a lost
            // connection or an unconfirmed answer. The command stays without an error mark and the
            // loop ends, since the next one would probably fare no better.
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
            // These statuses concern the command itself, so it is marked and the loop moves on.
            // With 409 on the first of three commands, the first gets its error and needsReview
            // and the second is sent next. A 500 stores the error text alone and ends the loop,
            // and a later retry sends the same command again.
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
        // Held back until m_syncing is cleared below; leaving with the flag set would make every
        // later retry() return at once.
        outer = std::current_exception();
    }
    if (!self)
        co_return;
    m_syncing = false;
    notify();
    if (outer)
        std::rethrow_exception(outer);
    // After at least one confirmed command the range is read anew, which replaces the locally
    // worked out rows with the service's own. Forced, so it does not join a read that is already
    // running.
    if (sent && available())
        co_await refresh(true);
}

// Drops the commands of one item that the service rejected. Commands for the same id that are not
// marked for review stay queued.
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
        // Appending to the present list, rather than restoring the old one, keeps commands that
        // were queued while the save ran.
        m_outbox.append(removed);
        std::rethrow_exception(failure);
    }
    if (!removed.isEmpty()) {
        ++m_changeCount;
        notify();
    }
}

// Applies a confirmed command to the stored entries, so the rows stay right once the command has
// left the outbox. It runs without suspending, which retry() relies on.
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
        // Assumes that the service raised the version by one: a command sent with version 4 gives
        // 5, and one without a version gives 1. A version in a full answered item replaces this
        // value further down.
        item.insert(QStringLiteral("version"), json::toInteger(body.value(QLatin1String("version"))).value_or(0) + 1);
        const QJsonValue answered = answer.value(QLatin1String("item"));
        if (scText(item, "kind") == QLatin1String("player_task")) {
            const QJsonValue missionId = answered.toObject().value(QLatin1String("id"));
            item.insert(QStringLiteral("missionId"), json::isPresent(missionId) ? missionId : body.value(QLatin1String("id")));
        }
        // An answered item is laid over the local one only when it carries a timing, since
        // _project needs one to place the rows; an item without it serves just for the mission id
        // above.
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
        const QString day = scText(body, "day");
        // Marks all players of the row as approved, on the named day alone; other days of a
        // repeating item keep their states.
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
    // Raising the generation makes a read that is still under way out of date, as its pages may
    // have been produced before this command. Such a read no longer resets the running state when
    // it ends, so that is done here.
    ++m_generation;
    m_lastRange.clear();
    m_running.reset();
    m_loadingTeam = m_loadingLearning = false;
}
