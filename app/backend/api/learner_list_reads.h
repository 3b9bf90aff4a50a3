#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// The gateway's learner list of a centre is read at one moment by several readers: the sign-in's
// learner list, the centre dashboard's summary and its Students tab. One read serves them: a
// caller joins a read under way or takes an answer of the last kFresh, when its kind of reader
// has not had that read yet; a reader asking again reads again. A learner's programme saved on this device
// forgets every answer, so none older than the save is given.
class LearnerListReads
{
public:
    enum class Reader { SignIn, DashboardSummary, Dashboard };

    static constexpr std::chrono::seconds kFresh{5};

    // `start` is called only when no read of `centreId` can serve; a blank centre always reads.
    // A failed read is shared by those waiting on it, never kept.
    static QCoro::Task<QList<QJsonObject>> read(QString centreId, Reader reader,
                                                std::function<QCoro::Task<QList<QJsonObject>>()> start);
    // Forgets every answer (the account signed out, a learner changed); reads under way still
    // reach their waiters.
    static void clear();
};
