#pragma once

#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The encouragement exchange of one child with the family service. Each command goes out with a
// request id; a command that got no answer stays pending and is sent again byte for byte, so the
// service never acts twice. Results of an operation that a newer one, a change of account or
// close() overtook are dropped.
class FamilyEngagementController : public QObject
{
    Q_OBJECT
public:
    static const QString kAccountChanged;
    static const QString kSent;
    static const QString kSaved;

    // Kid mode works under "/player" with the child's credential; the parent names family and player.
    FamilyEngagementController(QString familyId, QString playerId, bool kidMode, QObject *parent = nullptr);
    ~FamilyEngagementController() override;

    bool kidMode() const { return m_kidMode; }
    // "/family" in kid mode, else "/<familyId>/players/<playerId>/engagement" with each id one segment.
    QString engagementPath() const;

    const QJsonObject &data() const { return m_data; }
    const std::optional<QJsonObject> &pending() const { return m_pending; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool busy() const { return m_busy; }
    bool closed() const { return m_closed; }

    QCoro::Task<> load();
    // Sends `command` with a new request id, or the pending command unchanged when one waits.
    QCoro::Task<> send(QJsonObject command);
    // The next page of messages, appended.
    QCoro::Task<> more();
    // The signed-in account changed: everything is dropped for good.
    void accountChanged();
    // Stops listening and closes the client.
    void close();

Q_SIGNALS:
    void changed();

private:
    const FamilyRepository &client();
    bool isCurrent(int generation) const;
    static QString messageOf(const std::exception &failure);

    const QString m_familyId;
    const QString m_playerId;
    const bool m_kidMode;
    std::optional<FamilyRepository> m_client;
    QJsonObject m_data;
    std::optional<QJsonObject> m_pending;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_busy = true;
    bool m_closed = false;
    bool m_ended = false;
    int m_generation = 0;
};
