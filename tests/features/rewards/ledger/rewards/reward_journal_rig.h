#pragma once

#include "database_fixture.h"
#include "session_change.h"
#include "reward_session_rig.h"

#include "core/app_exception.h"

#include <QLatin1Char>
#include <QString>

#include <functional>
#include <memory>

// The reward session rig with a side connection on the database file, for the tests that read
// what the reward journals wrote.
class RewardJournalRig : public RewardSessionRig
{
public:
    std::unique_ptr<SideConnection> side;

    void openSession()
    {
        RewardSessionRig::openSession();
        side = std::make_unique<SideConnection>(fixture->databasePath());
    }

    void closeSession()
    {
        side.reset();
        RewardSessionRig::closeSession();
    }

    // "complete/settled" of session `sessionId`'s row in journal `table`, or "none".
    QString rowState(const QString &table, const QString &sessionId)
    {
        const QList<QVariantMap> rows =
            side->rows(QStringLiteral("SELECT complete, settled FROM %1 WHERE session_id = ?").arg(table), {sessionId});
        if (rows.isEmpty())
            return QStringLiteral("none");
        return rows.first().value(QStringLiteral("complete")).toString() + QLatin1Char('/')
            + rows.first().value(QStringLiteral("settled")).toString();
    }
};

// The message of the AppException `action` throws (the mark of a session change); empty when it
// throws none.
inline QString rewardErrorMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}
