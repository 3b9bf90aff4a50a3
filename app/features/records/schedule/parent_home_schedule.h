#pragma once

#include "core/async.h"
#include "features/records/schedule/parent_centre_lesson.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ParentCentreScheduleRepository;

// The centre lessons of several linked children at once, as rows in the form of family calendar
// entries. Each refresh shows the saved copy of a child first, then the service's answer; results
// of a refresh that a newer one, clear() or dispose() overtook change nothing.
class ParentLinkedRoster : public QObject
{
    Q_OBJECT
public:
    // Without a repository it makes its own guardian's one.
    explicit ParentLinkedRoster(std::shared_ptr<ParentCentreScheduleRepository> repository = nullptr,
                                QObject *parent = nullptr);
    ~ParentLinkedRoster() override;

    // Completes when every child's load has ended. The same window and children while a refresh
    // runs do nothing.
    QCoro::Task<> refresh(QDate from, QList<ParentScheduleStudent> children, QDate to);

    // Per current child in order, one row per lesson of its schedule.
    QList<QJsonObject> rows() const;
    bool loading() const { return m_loading; }
    const QSet<QString> &failed() const { return m_failed; }
    const QSet<QString> &loaded() const { return m_loaded; }
    const QList<ParentScheduleStudent> &children() const { return m_children; }
    std::optional<ParentCentreSchedule> schedule(const QString &linkedStudentId) const;
    const std::shared_ptr<ParentCentreScheduleRepository> &repository() const { return m_repository; }

    void clear();
    void dispose();
    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    // The child's stored schedule (`stored`), or the centre's answer for it.
    static QCoro::Task<> loadChild(QPointer<ParentLinkedRoster> self, ParentScheduleStudent child, QDate from, QDate to,
                                   quint64 generation, bool stored);
    bool current(quint64 generation) const { return !m_disposed && generation == m_generation; }
    void notify();

    std::shared_ptr<ParentCentreScheduleRepository> m_repository;
    QHash<QString, ParentCentreSchedule> m_schedules;
    QSet<QString> m_failed;
    QSet<QString> m_loaded;
    QList<ParentScheduleStudent> m_children;
    bool m_loading = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<QString> m_lastKey;
};

// The parent home's two weeks of centre lessons (this week's Monday to next week's Sunday, in the
// centre's time): reloaded at most once a minute unless forced, one read at a time, emptied for
// good when the session changes.
class ParentHomeSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReuseForMs = 60000;

    explicit ParentHomeSchedule(QObject *parent = nullptr);
    ~ParentHomeSchedule() override;

    // Completes when the read it started or joined ends.
    QCoro::Task<> refresh(bool force, QList<ParentScheduleStudent> children);

    bool available() const;
    QList<QJsonObject> rows() const;
    bool failed() const;
    bool loaded() const { return m_loaded; }
    ParentLinkedRoster &roster() { return *m_roster; }
    std::shared_ptr<ParentCentreScheduleRepository> repository() const;

    // This week's Monday in the centre's time, for `centreNow` (from centreScheduleNow()).
    static QDate weekStart(const QDateTime &centreNow);

    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> read(SharedResult<> done, QDate from, QDate to, QList<ParentScheduleStudent> children);
    void invalidate();
    void notify();

    ParentLinkedRoster *m_roster;
    int m_revision;
    bool m_disposed = false;
    bool m_invalidated = false;
    bool m_loaded = false;
    std::optional<SharedResult<>> m_inFlight;
    bool m_rerun = false;
    QDateTime m_lastCompleted;
    std::optional<QString> m_lastKey;
    QList<ParentScheduleStudent> m_children;
};

// One coming lesson of the parent home, from a roster row, in the row's own time zone.
struct ParentHomeOccurrence
{
    QJsonObject entry;
    QDateTime start;
    QDateTime end;
    QString timeZone;

    // The lessons of the seven days from `now`, the first per "key", sorted by start. Rows that
    // cannot be read are left out.
    static QList<ParentHomeOccurrence> upcoming(const QList<QJsonObject> &entries, const QDateTime &now);

    // "Wed, 12 Mar · 15:00 · South Africa" (another zone by its name, "_" read as a space).
    QString timeLabel() const;
};
