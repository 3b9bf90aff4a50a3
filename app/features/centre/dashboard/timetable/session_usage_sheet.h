#pragma once

#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

// One place a class session is used: a teaching space, a day (or "Recurring") and a slot.
struct SessionUsageEntry
{
    QString spaceSlug;
    QString spaceName;
    QString day;
    QString slot;
    qint64 studentCount = 0;
};

// Where a class session is used, one entry per space, day and slot.
class SessionUsageCollector
{
public:
    // The centre's teaching spaces, for their names.
    explicit SessionUsageCollector(const QList<TeachingSpaceSummary> &spaces);

    // The slot assignments of the profiles naming the session: a bare slot key reads as
    // "Recurring", a "<day>|<slot>" key splits at its first "|".
    void addProfileAssignments(const QList<TimetableProfile> &profiles, const ClassSessionSummary &session);
    // Adds a place (nothing for an empty slot). A known place only takes a given count, so the
    // device's count wins over an assignment without one.
    void addUsage(const QString &day, const QString &slot, const QString &spaceSlug,
                  std::optional<qint64> studentCount = std::nullopt);
    // Ordered by day, then slot, as plain text.
    QList<SessionUsageEntry> entries() const;

private:
    QHash<QString, QString> m_spaceNames;
    QMap<QString, SessionUsageEntry> m_entries;
};

// A class session's usage: its colour, name and details, then a card per place. No actions.
class SessionUsageSheet : public QWidget
{
    Q_OBJECT
public:
    SessionUsageSheet(const ClassSessionSummary &session, const QList<SessionUsageEntry> &entries,
                      QWidget *parent = nullptr);

    static QString summaryLine(qsizetype entryCount);
    static QString studentsText(qint64 count);
};
