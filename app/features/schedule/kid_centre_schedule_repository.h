#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The child's own centre lesson schedule, read through the family client of the child's hub. The
// hub makes one on first use and hands it to the schedule page; it belongs to the session revision
// it was made in and to one player.
class KidCentreScheduleRepository
{
public:
    // A GET of a path under the family client's base path.
    using Read = std::function<QCoro::Task<QJsonObject>(QString path)>;

    KidCentreScheduleRepository(Read read, QString playerId);

    const QString &playerId() const { return m_playerId; }
    int revision() const { return m_revision; }
    // Still the session it was made in.
    bool current() const;

private:
    Read m_read;
    QString m_playerId;
    int m_revision;
};
