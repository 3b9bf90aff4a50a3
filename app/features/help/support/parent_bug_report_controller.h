#pragma once

#include "features/help/support/support_chat_api.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The session store of a report's own support client: it holds the report's token and refuses to
// replace it, so every retry reaches the service under the same session.
class ReportTokenStore final : public SupportSessionStore
{
public:
    explicit ReportTokenStore(QString token) : m_token(std::move(token)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;

private:
    QString m_token;
};

// A parent's bug report, kept in the keychain from before its first byte is sent until the support
// service confirms its case. Bound to the account it was opened for: after an account or session
// change it does nothing more.
class ParentBugReportController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinProblem = 10;
    static constexpr int kMaxProblem = 2000;
    static constexpr int kMaxExpected = 700;
    static constexpr int kMaxArea = 60;

    // Makes the report's support client for its token.
    using ClientFactory = std::function<std::shared_ptr<SupportChatApi>(QString token)>;

    // `accountKey`: see currentAccountKey().
    explicit ParentBugReportController(QString accountKey, ClientFactory client = {}, QObject *parent = nullptr);
    ~ParentBugReportController() override;

    // The compact JSON array [user id, active tenant id] of the signed-in session; nulls without one.
    static QString currentAccountKey();
    static QString storageKeyFor(const QString &accountKey);
    // "KV-" and six or more ASCII digits.
    static bool isCaseReference(const QString &text);

    bool valid() const;
    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    bool disposed() const { return m_disposed; }
    const std::optional<QJsonObject> &savedReport() const { return m_saved; }
    const std::optional<QString> &caseReference() const { return m_caseReference; }
    const std::optional<QString> &message() const { return m_message; }
    const QString &storageKey() const { return m_storageKey; }

    // Both end without failing: the outcome is in the fields above.
    QCoro::Task<> load();
    QCoro::Task<> submit(QString area, QString expected, QString problem);
    // Closes the client; nothing is announced afterwards and late results are dropped.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void check() const;
    void announce();

    QString m_storageKey;
    ClientFactory m_clientFactory;
    int m_revision;
    std::optional<QJsonObject> m_saved;
    std::optional<QString> m_caseReference;
    std::optional<QString> m_message;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_disposed = false;
    std::shared_ptr<SupportChatApi> m_client;
};
