#pragma once

#include "features/family/client/family_repository.h"
#include "features/family/school_records/school_draft_store.h"
#include "features/family/school_records/school_records.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// One records path of the family service: the loaded pages, and save and archive commands that on
// the parent side are staged on the device first and sent until the service confirms them, always
// with the same request id. On the staff side it only reads. One operation at a time; every wait
// is followed by an account check, and a session revision change ends the controller for good.
//
// `error` codes: "access", "account", "service", "conflict", "invalid", "connection".
class SchoolRecordsController : public QObject
{
    Q_OBJECT
public:
    // Without a draft store the controller keeps its own over the app's preferences.
    SchoolRecordsController(FamilyRepository api, bool parent, QString path, SchoolDraftStore *drafts = nullptr,
                            QObject *parentObject = nullptr);
    ~SchoolRecordsController() override;

    const QString &path() const { return m_path; }
    bool parent() const { return m_parent; }
    int revision() const { return m_revision; }
    const std::optional<QString> &scope() const { return m_scope; }
    const std::optional<QString> &draftKey() const { return m_draftKey; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    const std::optional<QJsonObject> &pending() const { return m_pending; }
    const QList<SchoolRecord> &records() const { return m_records; }
    bool busy() const { return m_busy; }
    bool disposed() const { return m_disposed; }
    bool blocked() const { return m_blocked; }
    bool canManage() const { return m_canManage; }
    bool loaded() const { return m_loaded; }
    // The last command was refused because the sign-in had ended (401): it stays on the device and
    // is sent once by itself when this account's records are next loaded.
    bool signInEnded() const { return m_signInEnded; }

    bool current() const;
    bool canDraft() const;

    // Never fails; a failure lands in error().
    QCoro::Task<> load(bool more = false);
    QCoro::Task<bool> save(QJsonObject record, std::optional<SchoolFile> file = std::nullopt);
    QCoro::Task<bool> archive(QString recordId);
    QCoro::Task<bool> retry();
    QCoro::Task<> discardDraft();
    // Throws SessionChangedError unless the account is unchanged.
    QCoro::Task<> check();
    void invalidate();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> stage(QJsonObject command, std::optional<SchoolFile> file);
    void failure(std::exception_ptr error);
    void notify();
    static QString errorCode(std::exception_ptr error);
    static bool refusedSignIn(std::exception_ptr error);

    FamilyRepository m_api;
    bool m_parent;
    QString m_path;
    std::unique_ptr<SchoolDraftStore> m_ownDrafts;
    SchoolDraftStore *m_drafts;
    int m_revision;
    std::optional<QString> m_scope;
    std::optional<QString> m_draftKey;
    std::optional<QString> m_error;
    std::optional<QString> m_nextCursor;
    std::optional<QJsonObject> m_pending;
    QList<SchoolRecord> m_records;
    bool m_busy = false;
    bool m_disposed = false;
    bool m_blocked = false;
    bool m_canManage = false;
    bool m_loaded = false;
    bool m_signInEnded = false;
    QMetaObject::Connection m_listener;
};
