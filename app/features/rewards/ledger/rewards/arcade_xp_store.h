#pragma once

#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The device's record of arcade game XP. An award is recorded once per event; a new award starts
// the learner's arcade cloud sync and, for a centre learner without an arcade cloud binding, is
// also queued for the node API and mirrored to the learner's cloud progress document.
class ArcadeXpStore
{
public:
    // True when the award was recorded now. Fails only when the local recording or the binding
    // lookup fails; the follow-up work it starts cannot fail it.
    static QCoro::Task<bool> applyEvent(QString gameId, QVariantMap metrics, QString eventId, QString learnerKey,
                                        ArcadeRows::GameProgressChange progressChange, int xp);
    // The larger of the progress row's game XP and the newest statistics row's XP.
    static QCoro::Task<qint64> getTotal(QString learnerKey);
    static qint64 toInt(const QVariant &value) { return LocalDatabase::asInt(value); }
};

class ArcadeSyncQueue
{
public:
    // Hands an "XP_ADD" operation to the outbox and waits for it; nothing for the guest.
    static QCoro::Task<> enqueueXpEvent(QString gameId, QVariantMap metrics, QString eventId, QString learnerKey, int xp);
};

// Adds the award to the learner's cloud progress document once per event (one transaction over
// the award document and the progress document). Never fails: failures are logged and dropped.
QCoro::Task<> mirrorArcadeXpToFirestore(QString eventId, QString gameId, QVariantMap metrics, QString learnerKey, int xp);
