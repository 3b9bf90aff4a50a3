/*
 * Reads the calendar for the current range from the service and merges it into m_document.
 * refresh() gives each read a generation number and lets equal requests share one run. _refresh()
 * reads the team and learning sections side by side, or everything in one read once the service
 * has refused sections, and turns failures into m_message. _readSection() follows the page
 * cursors, shows each page as it arrives and replaces the old rows after the last one. The
 * generation is checked after the waits, so a newer read or an acknowledged command stops an older
 * one from writing.
 */
#include "features/family/calendar/shared_calendar_store.h"

#include "core/app_exception.h"
#include "features/family/calendar/shared_calendar_json_helpers.h"
#include "kit/zori/zori_presentation_cache.h"
#include "core/utils/json_read.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {
bool scIsLearning(const QJsonObject &entry)
{
    return entry.value(QLatin1String("source")) == QJsonValue(QStringLiteral("learning"));
}

// Replaces or adds each of `rows` by its "key"; a key keeps its first position.
QList<QJsonObject> scPutByKey(QList<QJsonObject> into, const QList<QJsonObject> &rows)
{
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

// A query value percent-encoded whole, so "+", "&" and "=" of a cursor stay inside it.
QString scQueryValue(const QString &value)
{
    // Percent-encoded text is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

// Starts a read of the current range, or waits for the one in progress if the range is the same
// and force is not set. A failed read shows up in m_message, not as an exception to the caller.
QCoro::Task<> SharedCalendarStore::refresh(bool force)
{
    if (!available())
        co_return;
    const QString first = calendarDate(m_rangeStart);
    const QString last = calendarDate(m_rangeEnd);
    const QString range = first + QLatin1Char('|') + last;
    if (!force && range == m_lastRange && m_running) {
        // A local copy, because m_running may be reset while this coroutine waits on it.
        const SharedResult<> running = *m_running;
        co_await running;
        co_return;
    }
    const quint64 generation = ++m_generation;
    m_lastRange = range;
    if (m_ownerKey)
        ZoriPresentationCache::forget(recentKey());
    SharedResult<> run;
    // Set before the read begins: the end of _refresh resets m_running, and a read that finished
    // at once would otherwise leave a completed run behind for later callers to join.
    m_running = run;
    feedSharedResult(_refresh(generation, first, last), run);
    co_await run;
}

// Runs one read under its generation, clears the loading flags at its end and remembers the result
// for quick reopening when nothing speaks against it.
QCoro::Task<> SharedCalendarStore::_refresh(quint64 generation, QString first, QString last)
{
    QPointer<SharedCalendarStore> self(this);
    const int calendarRevisionAtStart = calendarRevision();
    m_loadingTeam = m_loadingLearning = true;
    m_message.reset();
    notify();

    std::exception_ptr failure;
    try {
        co_await _check();
        if (self && current(generation) && !m_sectionsUnsupported) {
            SharedResult<> team;
            SharedResult<> learning;
            // Both sections are started before either is awaited, so they load at the same time
            // and share no waiting.
            feedSharedResult(readTracked(QStringLiteral("team"), generation, first, last), team);
            feedSharedResult(readTracked(QStringLiteral("learning"), generation, first, last), learning);
            std::exception_ptr sectionFailure;
            // Both are awaited even if the first fails; the first real failure is kept and thrown
            // afterwards.
            for (const SharedResult<> &section : {team, learning}) {
                try {
                    co_await section;
                } catch (const FamilyRequestException &e) {
                    // A 400 is taken to mean that the service does not know sections. The flag is
                    // a member, so later refreshes go straight to the single read below.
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
            // readTracked() has already cleared these flags when the sections failed, but the
            // single read is still to come.
            m_loadingTeam = m_loadingLearning = true;
            notify();
            co_await _readSection(std::nullopt, generation, first, last);
        }
        // Remembered only if the result is complete and undisturbed: no notice about missing
        // parts, no commands waiting and no calendar change since the start. Otherwise a reopened
        // calendar could show outdated rows.
        if (self && current(generation) && !m_message && m_outbox.isEmpty()
            && calendarRevision() == calendarRevisionAtStart) {
            ZoriPresentationCache::remember(
                recentKey(), QJsonObject{{QStringLiteral("revision"), calendarRevisionAtStart},
                                         {QStringLiteral("saved"), scNow().toString(Qt::ISODateWithMs)},
                                         {QStringLiteral("from"), first},
                                         {QStringLiteral("to"), last},
                                         {QStringLiteral("data"), m_document}}
                                 .toVariantMap());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    // The failure of a superseded read is dropped, so it cannot put an error over the result of
    // the newer one.
    if (failure && current(generation)) {
        bool refused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const TimeoutException &) {
            m_message = kTooSlow;
        } catch (const SessionChangedError &) {
            m_message = kAccountChanged;
        } catch (const FamilyRequestException &e) {
            m_message = e.message();
            refused = e.status() == 401 || e.status() == 403;
        } catch (...) {
            m_message = kOffline;
        }
        if (refused) {
            // A refused account must not go on seeing the saved calendar, so the document is
            // emptied and the empty state saved as well.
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
    // A superseded read leaves these alone, since they now describe the read that replaced it.
    // With the range and run cleared, a later refresh of the same range reads again; sharing
    // applies only while a read is running.
    if (generation == m_generation) {
        m_loadingTeam = m_loadingLearning = false;
        m_lastRange.clear();
        m_running.reset();
        notify();
    }
}

// Reads one section and clears that section's loading flag whether it succeeds or fails, so one
// half of the calendar can be shown as ready while the other still loads. The failure is passed on
// to _refresh().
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

// Shows what has been read so far without removing anything: rows are replaced or added by key,
// and rows the service no longer has stay until _readSection() has seen the last page.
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

// Reads all pages of one section, or of the whole calendar when section is empty. Old rows are
// removed and the result is saved only after the last page, because an interrupted read cannot
// tell a deleted entry from one not yet reached.
QCoro::Task<> SharedCalendarStore::_readSection(std::optional<QString> section, quint64 generation, QString first,
                                                QString last)
{
    QPointer<SharedCalendarStore> self(this);
    // One deadline for all pages together. If it were 20 seconds and the first page took 12, the
    // second would have 8 left.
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
        // Rounded up, so a remainder of 400 microseconds becomes a limit of 1 ms and not 0.
        const auto limit = std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(1));
        const QJsonObject page = co_await withTimeLimit(
            m_repository.request(QStringLiteral("/calendar?") + query.toString(QUrl::FullyEncoded)), limit,
            QStringLiteral("Calendar refresh"));
        if (!self)
            co_return;
        co_await _check();
        if (!self || !current(generation))
            co_return;
        // A page without its list of entries is a broken answer, not an empty calendar: what is
        // saved stays, and nothing of the read is kept.
        if (!page.value(QLatin1String("entries")).isArray())
            throw FamilyRequestException(kUnfinished);
        if (!head)
            head = page;

        const QList<QJsonObject> oldEntries = calendarRows(m_document.value(QLatin1String("entries")));
        for (QJsonObject entry : calendarRows(page.value(QLatin1String("entries")))) {
            const QJsonValue lessonValue = entry.value(QLatin1String("lesson"));
            // When the service cannot tell the state of a lesson's requests, the type and status
            // from the stored row are carried over, so a known request does not vanish from view
            // for the time being.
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
        // Guards against a cursor chain without end. After cursors a and b, a third page that
        // names a again stops the read, as does going past the page limit.
        if (pages > kMaximumPages || (cursor && seenCursors.contains(*cursor)))
            throw FamilyRequestException(kUnfinished);
        if (cursor)
            seenCursors.insert(*cursor);
        if (collected.size() > kMaximumEntries)
            throw FamilyRequestException(kRangeTooLong);
    } while (cursor);

    // showPage() notifies listeners, and one of them may have started another refresh since the
    // last check.
    if (!current(generation))
        co_return;
    const bool scheduleUnavailable = head->value(QLatin1String("scheduleUnavailable")) == QJsonValue(true);
    QList<QJsonObject> merged;
    // Picks the old rows that this read says nothing about. In a team read of days 1 to 7, a
    // learning row on day 3 and a team row on day 9 stay, while a team row on day 3 survives only
    // if it was read again; this is how deleted entries disappear. When the schedule is
    // unavailable, old lessons are kept as well, as their absence proves nothing.
    for (const QJsonObject &entry : calendarRows(m_document.value(QLatin1String("entries")))) {
        const QString day = scText(entry, "day");
        const bool outside = day < first || day > last;
        const bool otherSection = section && scIsLearning(entry) != (*section == QLatin1String("learning"));
        const bool keptLesson = scheduleUnavailable && scText(entry, "kind") == QLatin1String("lesson");
        if (outside || otherSection || keptLesson)
            merged.append(entry);
    }
    merged = scPutByKey(merged, collected);
    // Cuts from the front, where the kept old rows stand; rows whose key was new to the list are
    // at its end and survive.
    if (merged.size() > kMaximumEntries)
        merged = merged.mid(merged.size() - kMaximumEntries);
    QJsonObject document = m_document;
    // Fields other than the entries are taken from the first page, replacing what showPage() had
    // copied from later pages.
    for (auto it = head->begin(); it != head->end(); ++it)
        document.insert(it.key(), it.value());
    document.insert(QStringLiteral("entries"), scArray(merged));
    m_document = document;

    co_await _persist();
    if (!self || !current(generation))
        co_return;
    // Looks at the rows just read, not the merged ones, so an old lesson from outside the range
    // does not raise the notice. A missing schedule outranks missing responses, and either message
    // keeps _refresh() from remembering this result.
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
