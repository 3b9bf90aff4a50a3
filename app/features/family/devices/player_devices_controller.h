#pragma once

#include "core/timer_factory.h"
#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One child's login codes and connected devices in the family service. One call runs at a time;
// an answer that a newer call, a change of account or close() overtook is dropped. A code on show
// disappears at its expiry time.
class PlayerDevicesController : public QObject
{
    Q_OBJECT
public:
    static const QString kFailed;

    // `client`, when given, is taken over and closed with the controller.
    PlayerDevicesController(QString familyId, QString playerId, std::optional<FamilyRepository> client = std::nullopt,
                            bool createOnOpen = false, QObject *parent = nullptr);
    ~PlayerDevicesController() override;

    // "/<familyId>/players/<playerId>", each id one encoded segment; throws ArgumentError for "." or "..".
    QString path() const;

    const QList<QJsonObject> &devices() const { return m_devices; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    const std::optional<QJsonObject> &pairing() const { return m_pairing; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool sessionChanged() const { return m_sessionChanged; }
    bool foreground() const { return m_foreground; }
    bool pairingAllowed() const { return m_pairingAllowed; }
    bool closed() const { return m_closed; }
    bool expiryPending() const { return m_expiry && m_expiry->isActive(); }

    // The timer of a code's expiry (tests: a manual clock); null: the system's.
    void setTimerFactory(TimerFactory *timers) { m_timers = timers; }

    // The first load, then a code when asked for on opening and allowed.
    QCoro::Task<> open();
    // Capabilities and devices together; with `more` the next page is appended.
    QCoro::Task<> load(bool more = false);
    // A new code in place of the one on show.
    QCoro::Task<> add();
    // Withdraws the code on show.
    QCoro::Task<> cancel();
    // Removes one device's access (already confirmed by the user), then loads again.
    QCoro::Task<> remove(QString sessionId);
    // Whether the app is in the foreground; the code is shown only then.
    void setForeground(bool foreground);
    // The signed-in account changed: everything is dropped for good.
    void accountChanged();
    // Stops listening, cancels the expiry and closes the client.
    void close();

Q_SIGNALS:
    void changed();

private:
    const FamilyRepository &client();
    bool isCurrent(int generation) const;
    QCoro::Task<> run(std::function<QCoro::Task<>(int)> action);
    QCoro::Task<> loadStep(int generation, bool more);
    QCoro::Task<> addStep(int generation);
    QCoro::Task<> cancelStep(int generation);
    QCoro::Task<> removeStep(int generation, QString sessionId);
    TimerFactory &timers() const;

    const QString m_familyId;
    const QString m_playerId;
    const bool m_createOnOpen;
    std::optional<FamilyRepository> m_client;
    QList<QJsonObject> m_devices;
    std::optional<QString> m_nextCursor;
    std::optional<QJsonObject> m_pairing;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_sessionChanged = false;
    bool m_foreground = true;
    bool m_pairingAllowed = false;
    bool m_closed = false;
    int m_generation = 0;
    TimerFactory *m_timers = nullptr;
    TimerHandle m_expiry;
};
