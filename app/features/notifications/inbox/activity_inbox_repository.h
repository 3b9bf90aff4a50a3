#pragma once

#include "core/async.h"
#include "core/network/scoped_refresh.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NodeApiClient;

// A process-wide value that tells its listeners about every new value.
class InboxNotice : public QObject
{
    Q_OBJECT
public:
    const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value)
    {
        m_value = value;
        Q_EMIT changed(m_value);
    }

Q_SIGNALS:
    void changed(const QVariant &value);

private:
    QVariant m_value;
};

// The notification inbox of the signed-in account: the centre inbox ("/institution/notifications")
// or the parent inbox ("/notifications"). Keeps the last list on the device for a fast first
// paint, and read receipts per account, so an opened item shows as read at once, stays read after
// a restart and is told to the service once it can be reached. Items stay the service's maps.
class ActivityInboxRepository
{
public:
    static constexpr std::chrono::milliseconds kFreshFor{20000};

    explicit ActivityInboxRepository(bool institution = false, std::chrono::milliseconds freshFor = kFreshFor);
    virtual ~ActivityInboxRepository();
    ActivityInboxRepository(const ActivityInboxRepository &) = delete;
    ActivityInboxRepository &operator=(const ActivityInboxRepository &) = delete;

    bool institution() const;
    QString path() const;

    // "activity_inbox.v1.<scope>.true|false"; none without a sync scope.
    std::optional<QString> inboxKey() const;
    static std::optional<QString> inboxKeyFor(bool institution);

    // StateError "Account unavailable" while the session is not steady, SessionChangedError when the
    // account or the session moved during the read; the node API's errors unchanged.
    virtual QCoro::Task<QVariantList> load(bool force = false);
    // The saved list of the current account with its receipts applied; empty on any problem.
    virtual QCoro::Task<QVariantList> cached();
    // One item from the service; SessionChangedError when the account moved meanwhile.
    virtual QCoro::Task<QVariantMap> getById(QString id);
    // Records a pending receipt, announces `opened`, saves and sends the read. A failed send keeps
    // the receipt pending; the next read that still sees the item sends it again.
    virtual QCoro::Task<> markRead(QString id);

    // An item the user opened is marked read without waiting, its failure ignored (the receipt
    // stays pending for the next read). Reports and invoices are read when their document is viewed.
    static void markOpenedItemRead(const std::shared_ptr<ActivityInboxRepository> &repository, const QVariantMap &item);

    // {"id", "key", "revision", "institution"} after each markRead.
    static InboxNotice &opened();
    // The sync scope text after a shared document was viewed.
    static InboxNotice &documentViewed();
    static void notifyDocumentViewed(const std::optional<QString> &scope);

    // "[createdAt or created_at, shareVersion]" as compact JSON, null for an absent one.
    static QString itemVersion(const QVariantMap &item);

private:
    struct Receipt
    {
        QString version;
        bool pending = true;
    };
    struct State;

    static QCoro::Task<> restoreReceipts(std::shared_ptr<State> state, std::optional<QString> key, int revision);
    static QCoro::Task<QVariantList> readInbox(std::shared_ptr<State> state, std::optional<QString> key, int revision);
    static QCoro::Task<> sendRead(std::shared_ptr<State> state, QString id, std::optional<QString> key, int revision,
                                  std::shared_ptr<Receipt> receipt);
    static QCoro::Task<> sendReadQuietly(std::shared_ptr<State> state, QString id, std::optional<QString> key,
                                         int revision, std::shared_ptr<Receipt> receipt);
    static SharedResult<> saveReceipts(const std::shared_ptr<State> &state, const std::optional<QString> &key);
    static QVariantList project(State &state, const QVariantList &items);
    static bool stillCurrent(const State &state, const std::optional<QString> &key, int revision);

    std::shared_ptr<State> m_state;
};

// Centre work: parent schedule requests, lessons done at home.
bool isCentreWorkNotification(const QVariantMap &item);
// Centre work the service calls new and nothing marks read.
bool isCentreNewNotification(const QVariantMap &item);
