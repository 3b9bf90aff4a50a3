#pragma once

#include "backend/api/students_api.h"
#include "backend/session/session_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class GatewayStudentRepository;
class Preferences;
class StudentStore;

// The learners the centre links to the signed-in parent: the copy saved for the account is shown at
// once, then the gateway's answer confirms and replaces it. When the gateway cannot answer, the saved
// copy or the session's learners on this device are used, flagged as a fallback. Nothing of an
// earlier account is shown or saved: every wait is followed by a check of the account.
class ParentLinkedStudentsRepository
{
public:
    static const QString kSavedPrefix;

    using EarlyList = std::function<void(QList<StudentDto>)>;
    using ScopeResolver = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Setup
    {
        std::shared_ptr<GatewayStudentRepository> gateway;
        std::shared_ptr<StudentStore> students;
        ScopeResolver resolveScope;
        // The app's preferences when none.
        Preferences *preferences = nullptr;
    };

    explicit ParentLinkedStudentsRepository(Setup setup);

    QCoro::Task<StudentFetchResult> fetch(SessionData session, EarlyList earlyList) const;

    // "guardian", "parent", "public_parent" or "affiliated_parent" (trimmed, lower-cased already).
    static bool isParentRole(const QString &role);
    // "parent_linked_students_v1:" and the JSON text of [scope, user slug, guardian id].
    static QString savedKey(const QString &scope, const QString &userSlug, const QString &guardianId);

private:
    static QCoro::Task<StudentFetchResult> fetchWith(Setup setup, SessionData session, EarlyList earlyList);

    Setup m_setup;
};
