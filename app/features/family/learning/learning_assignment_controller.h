#pragma once

#include "features/family/family_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One player's learning assignments at one path of a family client (the document
// "learning-assignments-v1" with its "items"). A load does nothing while one runs or after the
// signed-in session changed; a failure stays in the state for the panel to show.
class LearningAssignmentController : public QObject
{
    Q_OBJECT
public:
    static const QString kVersion;
    static const QString kServiceUpdateMessage;
    static const QString kBlockedMessage;
    static const QString kUnavailableMessage;

    LearningAssignmentController(FamilyRepository client, QString path, QObject *parent = nullptr);

    QCoro::Task<> load();
    void dispose();

    // Not disposed, and the session is steady at the revision it was made under.
    bool current() const;
    bool busy() const { return m_busy; }
    bool loaded() const { return m_document.has_value(); }
    // The assignments that are objects, in the service's order.
    QList<QJsonObject> items() const;
    const std::optional<QString> &message() const { return m_message; }
    const QString &path() const { return m_path; }

Q_SIGNALS:
    void changed();

private:
    FamilyRepository m_client;
    QString m_path;
    int m_revision;
    bool m_disposed = false;
    bool m_busy = false;
    std::optional<QJsonObject> m_document;
    std::optional<QString> m_message;
};
