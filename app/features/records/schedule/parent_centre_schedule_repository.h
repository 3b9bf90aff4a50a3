#pragma once

#include "features/records/schedule/parent_centre_lesson.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The one reader and writer of a learner's booked centre lessons: a window of days from the node
// API (the guardian's view, or with `centreAccess` the centre's mirror), the last window read kept
// on this device per account and learner, recent results shared for 30 seconds, and a guardian's
// answer to one lesson. Every step is bound to the signed-in account. Subclasses replace the three
// operations.
class ParentCentreScheduleRepository
{
public:
    static constexpr int kRecentLimit = 32;
    static constexpr qint64 kRecentForMs = 30000;

    explicit ParentCentreScheduleRepository(bool centreAccess = false);
    virtual ~ParentCentreScheduleRepository();
    ParentCentreScheduleRepository(const ParentCentreScheduleRepository &) = delete;
    ParentCentreScheduleRepository &operator=(const ParentCentreScheduleRepository &) = delete;

    bool centreAccess() const;
    int attendanceGeneration() const;

    // The learner's lessons from `from` to `to` (both included), sorted. Equal loads in flight share
    // one request; with `reuseRecent` a result younger than 30 s is returned without one.
    virtual QCoro::Task<ParentCentreSchedule> load(QString learner, QDate from, QDate to, bool reuseRecent = false);
    // The saved window's lessons when it covers `from`..`to` for this account; never a request.
    virtual QCoro::Task<std::optional<ParentCentreSchedule>> loadCached(QString learner, QDate from, QDate to);
    // Sends the answer ("attending", "not_attending" or "do_at_home") for one lesson; saved windows
    // then show it as requested.
    virtual QCoro::Task<> respond(ParentCentreLesson lesson, QString requestType);

    // "parent_centre_schedule_v1_<scope>_<learner>", both URI-encoded.
    static QString cacheKey(const QString &scope, const QString &learner);

    // Makes the family calendar's remembered read stale, so it shows the answer `respond` is about to
    // send; the family side installs it (installAppBindings), since this row cannot reach it.
    static std::function<void()> &sharedCalendarInvalidation();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
