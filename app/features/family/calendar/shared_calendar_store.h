#pragma once

#include "core/async.h"
#include "features/family/client/family_repository.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class Preferences;

// "YYYY-MM-DD" of the date-time's own fields (local fields for a local time).
QString calendarDate(const QDateTime &dateTime);
QString calendarDate(const QDate &date);

// The key that ties this device's copy of the calendar to one signed-in child: the compact JSON
// text [scope, familyId, playerId, issuerUid] of a player credential; none for any other token or
// without a scope. It only partitions local data; the service decides what the child may read.
std::optional<QString> calendarOwnerKey(const std::optional<QString> &scope, const std::optional<QString> &token);

// Whether an item with `timing` occurs on `day` ("YYYY-MM-DD").
bool calendarOccurs(const QJsonObject &timing, const QString &day);

// The maps of a JSON list; anything else gives an empty list.
QList<QJsonObject> calendarRows(const QJsonValue &value);

struct SharedCalendarOptions
{
    // All pages of one section read share this much time.
    std::chrono::milliseconds sectionDeadline{20000};
};

// The child's calendar for one date range: the family's plans (the "team" section) and the child's
// learning items (the "learning" section), read page by page from the family service under a
// player credential, kept on the device per child (with the outbox of unsent commands) so that
// the last calendar shows at once and offline. It closes for good when the account changes.
// `changed` is emitted after every visible change. GUI thread only.
class SharedCalendarStore : public QObject
{
    Q_OBJECT
public:
    using Options = SharedCalendarOptions;

    static const QString kAccountChanged;      // shown for a SessionChangedError
    static const QString kReopen;              // "Please reopen Calendar after signing in."
    static const QString kOpenFirst;           // "Open Calendar first."
    static const QString kCouldNotSave;        // "Could not save Calendar on this device."
    static const QString kTooSlow;             // "Calendar is taking too long. …"
    static const QString kOffline;             // "Offline · showing your saved calendar."
    static const QString kScheduleUnavailable; // "Lessons could not refresh. …"
    static const QString kResponsesUnavailable; // "Lessons are ready. Attendance responses could not refresh."
    static const QString kUnfinished;          // "Calendar could not finish refreshing. Please retry."
    static const QString kRangeTooLong;        // "Choose a shorter calendar range."
    static const QString kPreferencePrefix;    // "shared-calendar-v1:"
    static const QString kOutboxFull;          // "Sync your saved tasks before adding more."
    static const QString kWillRetry;           // "Saved on this device · will retry when you reconnect."
    static const QString kCalendarCommands;    // "/calendar/commands"
    static const QString kZoriCommands;        // "/zori/commands"

    static constexpr int kMaximumPages = 50;
    static constexpr int kMaximumEntries = 10000;
    static constexpr qint64 kMaximumStoredBytes = 524288;
    static constexpr std::chrono::seconds kRecentLifetime{30};
    static constexpr int kMaximumCommands = 100;

    explicit SharedCalendarStore(FamilyRepository repository, Options options = {}, QObject *parent = nullptr);
    ~SharedCalendarStore() override;

    // The process-wide calendar revision: a recent copy made under another one is never reused.
    static int calendarRevision();
    // Marks the recent copies stale (something the calendar shows changed elsewhere).
    static void invalidateRecent();
    static void resetRevisionForTesting();

    // First load of a range (start at midnight of its first day): the saved calendar shows at
    // once, then the service is read unless a recent copy serves. Throws SessionChangedError when the
    // signed-in account is not this child's.
    QCoro::Task<> open(QDateTime start, QDateTime end);
    // Reads the range again; joins the refresh of the same range in flight unless `force`.
    QCoro::Task<> refresh(bool force = false);
    void setRange(QDateTime start, QDateTime end);
    // The notice shown with the calendar (the screen's own when its load failed).
    void setMessage(std::optional<QString> message);

    // The outbox. A command is saved on the device before it is sent, sent one at a time in
    // queue order with its own request id (made once, so the service can spot a repeat), and
    // leaves the device only when the service accepted it or the child discarded it after a
    // rejection. Each of these completes when the change is saved, and starts the send loop.
    // A calendar command {"kind", "requestId", "id": the entry's id, then `extra`'s keys}.
    QCoro::Task<> action(QString kind, QJsonObject entry, QJsonObject extra = {});
    // A Zori command {"kind", "requestId", "missionId", "occurrence", "decision" when given}.
    QCoro::Task<> zoriAction(QJsonObject entry, QString kind, std::optional<QString> decision = std::nullopt);
    QCoro::Task<> queue(QJsonObject body, std::optional<QString> endpoint = std::nullopt);
    // The send loop; with `review` the rejected commands are sent again too. Ends after the
    // refresh that follows an accepted command.
    QCoro::Task<> retry(bool review = false);
    // Removes the rejected commands of an item.
    QCoro::Task<> discardRejected(QString id);

    // What to show: the range's entries with the unsent commands applied, by day and start time.
    QList<QJsonObject> entries() const;
    bool available() const;
    // Stops for good: no more reads, writes or notifications; closes the service client.
    void dispose();

    const FamilyRepository &repository() const { return m_repository; }
    const QJsonObject &document() const { return m_document; }
    const QList<QJsonObject> &outbox() const { return m_outbox; }
    QDateTime rangeStart() const { return m_rangeStart; }
    QDateTime rangeEnd() const { return m_rangeEnd; }
    const std::optional<QString> &message() const { return m_message; }
    bool loadingTeam() const { return m_loadingTeam; }
    bool loadingLearning() const { return m_loadingLearning; }
    bool syncing() const { return m_syncing; }
    int changeCount() const { return m_changeCount; }
    quint64 generation() const { return m_generation; }
    bool sectionsUnsupported() const { return m_sectionsUnsupported; }
    bool closed() const { return m_closed; }
    bool disposed() const { return m_disposed; }
    const std::optional<QString> &ownerKey() const { return m_ownerKey; }
    const std::optional<QString> &preferenceKey() const { return m_preferenceKey; }

    // The occurrences of a team item inside the range.
    QList<QJsonObject> _project(const QJsonObject &item, const QString &id, bool pending = false,
                                const std::optional<QString> &syncError = std::nullopt) const;
    // Writes the saved document and outbox; fails with kOpenFirst before open and with
    // kCouldNotSave when the device refuses the write.
    QCoro::Task<> _persist();

signals:
    void changed();

private:
    QCoro::Task<std::optional<QString>> currentOwnerKey() const;
    // Passes while the store is available and the credential still names its child; otherwise
    // closes it (unless already closed) and throws SessionChangedError.
    QCoro::Task<> _check();
    void _invalidate();
    // _persist's failure, or none: the caller undoes its change before passing the failure on.
    struct Written
    {
        std::exception_ptr failure;
    };
    QCoro::Task<Written> persistCaught();
    void notify();
    bool current(quint64 generation) const;
    QString recentKey() const;
    std::optional<QJsonObject> _recent() const;
    void readSaved();
    QCoro::Task<> _refresh(quint64 generation, QString first, QString last);
    QCoro::Task<> readTracked(QString section, quint64 generation, QString first, QString last);
    QCoro::Task<> _readSection(std::optional<QString> section, quint64 generation, QString first, QString last);
    // The local effect of an accepted command, before the next read brings the service's own.
    void _acknowledge(const QJsonObject &body, const QJsonObject &answer);
    static qsizetype indexOfBody(const QList<QJsonObject> &outbox, const QJsonValue &body);
    void showPage(const QJsonObject &page, const QList<QJsonObject> &collected);
    QString savedText() const;

    FamilyRepository m_repository;
    Options m_options;
    int m_revision = 0;
    std::optional<QString> m_ownerKey;
    std::optional<QString> m_preferenceKey;
    Preferences *m_preferences = nullptr;
    QJsonObject m_document;
    QList<QJsonObject> m_outbox;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    std::optional<QString> m_message;
    bool m_loadingTeam = false;
    bool m_loadingLearning = false;
    bool m_syncing = false;
    int m_changeCount = 0;
    quint64 m_generation = 0;
    QString m_lastRange;
    std::optional<SharedResult<>> m_running;
    bool m_sectionsUnsupported = false;
    bool m_closed = false;
    bool m_disposed = false;
    QMetaObject::Connection m_revisionListener;
};
