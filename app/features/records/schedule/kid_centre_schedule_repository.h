#pragma once

#include "features/records/schedule/parent_centre_schedule_repository.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The child's own centre lesson schedule, read read-only from the family calendar's learning
// section through the family client of the child's hub. The hub makes one on first use and hands
// it to the schedule page; it belongs to the session revision it was made in and to one player,
// and every window it keeps on the device is filed under the signed-in child and that player.
class KidCentreScheduleRepository : public ParentCentreScheduleRepository
{
public:
    // A GET of a path (with its query) under the family client's base path, failing after `limit`.
    using Read = std::function<QCoro::Task<QJsonObject>(QString pathWithQuery, std::chrono::milliseconds limit)>;
    // The signed-in child's calendar owner key; none without a player credential.
    using OwnerKey = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds kDeadline{20000};
    static constexpr qint64 kReuseForMs = 30000;
    static constexpr int kCursorLimit = 50;
    static const QString kCachePrefix; // "kid-centre-schedule-v1:"

    KidCentreScheduleRepository(Read read, QString playerId, OwnerKey ownerKey,
                                std::chrono::milliseconds deadline = kDeadline);
    ~KidCentreScheduleRepository() override;

    const QString &playerId() const;
    int revision() const;
    // Still the session it was made in.
    bool current() const;

    QCoro::Task<ParentCentreSchedule> load(QString learner, QDate from, QDate to, bool reuseRecent = false) override;
    QCoro::Task<std::optional<ParentCentreSchedule>> loadCached(QString learner, QDate from, QDate to) override;
    // Always refused: only a parent answers for a lesson.
    QCoro::Task<> respond(ParentCentreLesson lesson, QString requestType) override;

    // "kid-centre-schedule-v1:" + [owner, player, learner, from, to] as compact JSON. Fails with
    // "Schedule session changed" once the session is not the one it was made in, for good.
    QCoro::Task<QString> cacheKey(QString learner, QDate from, QDate to) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
