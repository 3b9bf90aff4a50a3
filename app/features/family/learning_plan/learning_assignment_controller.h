#pragma once

#include "features/family/client/family_repository.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One learner's learning assignments at one path of a family client (the document
// "learning-assignments-v1" with its "items") and the create and cancel commands sent to it. A
// command is written to a preference slot of this account and path before it is posted and
// removed only after the service confirmed it, so an unconfirmed command is sent again unchanged
// (same "requestId"), never as a second assignment. A session change ends the controller for good.
class LearningAssignmentController : public QObject
{
    Q_OBJECT
public:
    static const QString kVersion;
    static const QString kPendingPrefix;
    static const QString kServiceUpdateMessage;
    static const QString kBlockedMessage;
    static const QString kRefreshFailedMessage;
    static const QString kNotConfirmedMessage;
    static const QString kAccountChangedMessage;

    // The client is not owned: the controller never closes it.
    LearningAssignmentController(FamilyRepository client, QString path, QObject *parent = nullptr);
    LearningAssignmentController(FamilyRepository client, QString path, Preferences &preferences,
                                 QObject *parent = nullptr);

    // Reads the unconfirmed command of this account and path, then the document. Never throws;
    // does nothing while a load or send runs or once the controller is no longer current.
    QCoro::Task<> load();
    // Sends the unconfirmed command when there is one (the argument is then ignored), else a copy
    // of `command`. True only when the service confirmed it and the slot was removed.
    QCoro::Task<bool> send(QJsonObject command);
    // Fails with SessionChangedError when the account changed since the
    // first check; the first check fixes the scope and the slot key.
    QCoro::Task<> check();
    // Clears what the controller holds after a session change; it stays not current.
    void invalidate();
    void dispose();

    // Not disposed, and the session is steady at the revision it was made under.
    bool current() const;
    // A new command may be sent now.
    bool canAssign() const;
    bool busy() const { return m_busy; }
    bool blocked() const { return m_blocked; }
    bool routeUnavailable() const { return m_routeUnavailable; }
    bool loaded() const { return m_document.has_value(); }
    // A load has run or runs now, whatever its outcome.
    bool loadStarted() const { return m_loadStarted; }
    const std::optional<QJsonObject> &document() const { return m_document; }
    const std::optional<QJsonObject> &pending() const { return m_pending; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &scope() const { return m_scope; }
    const std::optional<QString> &pendingKey() const { return m_pendingKey; }
    int revision() const { return m_revision; }
    const QString &path() const { return m_path; }
    const FamilyRepository &client() const { return m_client; }
    // The assignments that are objects, in the service's order.
    QList<QJsonObject> items() const;

Q_SIGNALS:
    void changed();

private:
    void notify();

    FamilyRepository m_client;
    QString m_path;
    Preferences &m_preferences;
    int m_revision;
    bool m_disposed = false;
    bool m_busy = false;
    bool m_loadStarted = false;
    bool m_blocked = false;
    bool m_routeUnavailable = false;
    std::optional<QString> m_scope;
    std::optional<QString> m_pendingKey;
    std::optional<QJsonObject> m_document;
    std::optional<QJsonObject> m_pending;
    std::optional<QString> m_message;
    QMetaObject::Connection m_revisionListener;
};

// True when this program can play the assignment: a library game of the built-in catalogue (not
// planned, not a check) with the assignment's "gameId", whose practice steps hold its
// "difficulty", in "en" or "af".
bool installedAssignment(const QJsonObject &assignment);
