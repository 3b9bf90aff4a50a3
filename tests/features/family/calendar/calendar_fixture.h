/*
 * Builds the data and the signed-in state that calendar tests run on. The free functions make a
 * child's token, calendar entries and pages in the service's JSON shape, and turn a task's outcome
 * or a list of rows into plain strings to compare. The fixture ties them together: start() signs
 * in, swaps in the child's token and clears calendar state, then store() makes a store from the
 * current options. Tokens, entries and pages all use player "p1", so they agree unless a test
 * overrides them.
 */
#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "session_change.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/unsigned_jwt.h"
#include "../zori_hub/zori_hub_session.h"

#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/family/client/family_repository.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// Lets a FakeReply travel in a QVariant, as a column of a data-driven test needs. It has to stand
// at global scope, ahead of such use.
Q_DECLARE_METATYPE(FakeReply)

// The week most calendar tests look at.
inline const QString kCalendarFirst = QStringLiteral("2026-01-05");
// Counting both ends, the two dates span seven days, Monday to Sunday.
inline const QString kCalendarLast = QStringLiteral("2026-01-11");

// The message a task failed with; empty when it succeeded.
inline QString calendarError(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        // A session change gives this fixed value instead of a message, so tests can tell it from
        // a service error. Exception types not caught here pass through to the test.
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// A child's credential: the claims a paired device or Kid Mode holds for player "p1" of family
// "f1", issued by parent "u1".
inline QString calendarToken(const QString &role = QStringLiteral("player"), const QString &issuerUid = QStringLiteral("u1"))
{
    // Only the role and issuer vary. The player id has to match the one in calendarEntry() and
    // calendarPage().
    return mintJwt(QJsonObject{{QStringLiteral("role"), role},
                               {QStringLiteral("loginMode"), QStringLiteral("player-pairing")},
                               {QStringLiteral("uid"), QStringLiteral("player:p1")},
                               {QStringLiteral("familyId"), QStringLiteral("f1")},
                               {QStringLiteral("playerId"), QStringLiteral("p1")},
                               {QStringLiteral("issuerUid"), issuerUid},
                               {QStringLiteral("sessionId"), QStringLiteral("child-s1")},
                               {QStringLiteral("tenantId"), QStringLiteral("t1")}});
}

// One calendar occurrence as the service lists it.
inline QJsonObject calendarEntry(const QString &id, const QString &day, const QString &source = QStringLiteral("team"),
                                 const QString &kind = QStringLiteral("team_task"), QJsonObject extra = {})
{
    // The key joins id and day, so "t1" on 2026-01-05 becomes "t1:2026-01-05", and one id can
    // appear on several days.
    QJsonObject entry{{QStringLiteral("key"), id + QLatin1Char(':') + day},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("day"), day},
                      {QStringLiteral("source"), source},
                      {QStringLiteral("kind"), kind},
                      {QStringLiteral("title"), id},
                      {QStringLiteral("playerIds"), QJsonArray{QStringLiteral("p1")}},
                      {QStringLiteral("timing"), QJsonObject{{QStringLiteral("date"), day},
                                                              {QStringLiteral("recurrence"), QStringLiteral("none")},
                                                              {QStringLiteral("startTime"), QStringLiteral("16:00")}}}};
    // Extra fields replace whole top-level values: passing "timing" drops the default date,
    // recurrence and start time together. The key is not rebuilt when "id" or "day" is overridden.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

inline QJsonObject calendarPage(const QList<QJsonObject> &entries, const QJsonObject &extra = {})
{
    QJsonArray list;
    for (const QJsonObject &entry : entries)
        list.append(entry);
    QJsonObject page{{QStringLiteral("entries"), list},
                     {QStringLiteral("players"), QJsonArray{QJsonObject{{QStringLiteral("playerId"), QStringLiteral("p1")},
                                                                        {QStringLiteral("displayName"), QStringLiteral("Ava")}}}}};
    // Applied last, so a test can replace "players" or even "entries" as well as add fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        page.insert(it.key(), it.value());
    return page;
}

// Returns the "key" values, such as "t1:2026-01-05", not the bare ids, in row order. A row without
// a key gives an empty string, so positions still line up.
inline QStringList calendarIds(const QList<QJsonObject> &rows)
{
    QStringList ids;
    for (const QJsonObject &row : rows)
        ids.append(row.value(QStringLiteral("key")).toString());
    return ids;
}

// A signed-in session on the fake family service whose stored credential is a child's, the
// screen cache on a settable clock, and the calendar's saved data and revision cleared.
struct CalendarFixture : ZoriHubSession
{
    // Read at each store() call and reset by start(), so set it between the two.
    SharedCalendarStore::Options options;

    void start(const QString &token = calendarToken())
    {
        ZoriHubSession::start();
        now = ZoriPresentationCache::Micros{1'767'225'600'000'000};
        // Comes after the base start, so the child's token is the last one written here.
        becomeTheChild(secure, token);
        options = {};
    }

    // The stored credential becomes `token`; no calendar is saved on the device and the calendar
    // revision starts again.
    static void becomeTheChild(SecureStorage &secure, const QString &token = calendarToken())
    {
        awaitTask(secure.write(TokenStore::kMainTokenKey, token));
        // The revision belongs to the class, not to one store, so it would otherwise carry over
        // between tests in the same process.
        SharedCalendarStore::resetRevisionForTesting();
        // Only keys with the calendar prefix go; other preferences stay.
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(SharedCalendarStore::kPreferencePrefix))
                Preferences::instance().remove(key);
        }
    }

    // Each call gives a separate store over the same preferences, which start() alone clears.
    std::unique_ptr<SharedCalendarStore> store() const
    {
        return std::make_unique<SharedCalendarStore>(FamilyRepository(QStringLiteral("/player")), options);
    }

    // Midnight in local time; a day that is not an ISO date gives an invalid QDateTime.
    static QDateTime at(const QString &day) { return QDateTime(QDate::fromString(day, Qt::ISODate), QTime(0, 0)); }

    // The saved document of the child, as stored.
    static QJsonObject saved(const SharedCalendarStore &store)
    {
        const std::optional<QString> text = Preferences::instance().getString(store.preferenceKey().value_or(QString()));
        // Missing text, broken JSON and JSON that is not an object all come back as an empty
        // object.
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }

    // Counts GET requests only, so commands sent with another method do not change it.
    int calendarReads() const { return service.requestCount(QStringLiteral("/player/calendar"), "GET"); }
};
