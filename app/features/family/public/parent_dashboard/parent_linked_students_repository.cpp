/*
 * One fetch checks the account, offers the saved learners early, asks the gateway, and then either
 * saves the answer or falls back to local data. The session revision and the account scope taken
 * at the start are the reference for the whole run. They are compared again after the waits and
 * before a list is handed out or saved, so a change of account ends the fetch with
 * `SessionChangedError`. The result carries a flag telling the gateway's answer from a fallback.
 */
#include "features/family/public/parent_dashboard/parent_linked_students_repository.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "platform/preferences.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "features/services/repositories/stores/student_store.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString kReopen = QStringLiteral("Reopen your parent account to refresh your players.");
const QString kMissingScope = QStringLiteral("Missing parent account scope.");

bool sessionUnsettled()
{
    return SessionScopeChanges::credentialChangeInProgress() || SessionScopeChanges::signedOut()
        || SessionScopeChanges::protectedReturnPending();
}

// The user and tenant of a scope of exactly [user, tenant, centre or null]; the centre may be none.
struct ParentScope
{
    QString tenantId;
    std::optional<QString> centreId;
};

// For example, ["u1","t1",null] gives tenant "t1" without a centre, while ["u1","t1",7] or a list
// of two parts gives none. The user part must be a non-empty text although it is not returned.
std::optional<ParentScope> decodeScope(const QString &scope)
{
    const QJsonDocument document = QJsonDocument::fromJson(scope.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray parts = document.array();
    if (parts.size() != 3 || !parts.at(0).isString() || parts.at(0).toString().isEmpty() || !parts.at(1).isString()
        || parts.at(1).toString().isEmpty())
        return std::nullopt;
    if (!parts.at(2).isNull() && !parts.at(2).isString())
        return std::nullopt;
    ParentScope decoded{parts.at(1).toString(), std::nullopt};
    if (parts.at(2).isString())
        decoded.centreId = parts.at(2).toString();
    return decoded;
}

// The learners of a saved value that is a list of maps only; none otherwise. Throws for a value
// that is no JSON at all, so the caller chooses whether that ends the fetch.
std::optional<QList<StudentDto>> decodeSaved(const QString &saved)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(saved.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("Saved linked learners could not be read: ") + error.errorString());
    if (!document.isArray())
        return std::nullopt;
    QList<StudentDto> learners;
    for (const QJsonValue &entry : document.array()) {
        // One entry that is no object rejects the whole list, so a partly readable copy is not
        // passed off as complete.
        if (!entry.isObject())
            return std::nullopt;
        learners << StudentDto::fromJson(entry.toObject());
    }
    return learners;
}

StudentFetchResult resultOf(QList<StudentDto> learners, bool fallback)
{
    StudentFetchResult result;
    // Copied first and moved on the next line; the other order would leave this list empty.
    result.students = learners;
    result.guardianStudents = std::move(learners);
    result.usedFranchiseFallback = fallback;
    return result;
}

} // namespace

const QString ParentLinkedStudentsRepository::kSavedPrefix = QStringLiteral("parent_linked_students_v1:");

bool ParentLinkedStudentsRepository::isParentRole(const QString &role)
{
    return role == QLatin1String("guardian") || role == QLatin1String("parent") || role == QLatin1String("public_parent")
        || role == QLatin1String("affiliated_parent");
}

ParentLinkedStudentsRepository::ParentLinkedStudentsRepository(Setup setup) : m_setup(std::move(setup)) {}

QString ParentLinkedStudentsRepository::savedKey(const QString &scope, const QString &userSlug,
                                                 const QString &guardianId)
{
    // As a JSON array the parts stay distinct whatever characters they hold; joined by a plain
    // separator, two different accounts could share a key.
    const QJsonArray parts{scope, userSlug, guardianId};
    return kSavedPrefix + QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

QCoro::Task<StudentFetchResult> ParentLinkedStudentsRepository::fetch(SessionData session, EarlyList earlyList) const
{
    // The static coroutine owns a copy of the setup, so a fetch under way does not depend on this
    // object staying alive.
    return fetchWith(m_setup, std::move(session), std::move(earlyList));
}

QCoro::Task<StudentFetchResult> ParentLinkedStudentsRepository::fetchWith(Setup setup, SessionData session,
                                                                          EarlyList earlyList)
{
    // Taken before the first wait, so that a change of account while the scope is being resolved
    // is noticed below.
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = co_await setup.resolveScope();
    const QString role = session.role.trimmed().toLower();
    if (!session.signedIn || session.userSlug.trimmed().isEmpty() || !isParentRole(role) || !scope
        || sessionUnsettled() || SessionScopeChanges::revision() != revision)
        throw StateError(kReopen);

    const std::optional<ParentScope> parentScope = decodeScope(*scope);
    if (!parentScope)
        throw StateError(kMissingScope);

    Preferences &preferences = setup.preferences ? *setup.preferences : Preferences::instance();
    const QString key = savedKey(*scope, session.userSlug, session.guardianId);

    // Checks on both sides of its own wait, since the account may change while the scope is
    // resolved again. The reference captures are valid because each call is awaited within this
    // coroutine, whose frame holds the locals.
    const auto stillCurrent = [&]() -> QCoro::Task<> {
        if (sessionUnsettled() || SessionScopeChanges::revision() != revision)
            throw SessionChangedError();
        const std::optional<QString> now = co_await setup.resolveScope();
        if (sessionUnsettled() || SessionScopeChanges::revision() != revision || now != scope)
            throw SessionChangedError();
    };
    co_await stillCurrent();

    const std::optional<QString> saved = preferences.getString(key);
    std::optional<QList<StudentDto>> early;
    if (saved) {
        try {
            early = decodeSaved(*saved);
        } catch (const AppException &) {
            // An unreadable copy is no list to show.
        }
    }
    co_await stillCurrent();
    if (early && earlyList)
        earlyList(*early);

    std::exception_ptr failure;
    QList<StudentDto> learners;
    bool fallback = false;
    try {
        learners = co_await setup.gateway->fetchLinkedStudents(parentScope->centreId, parentScope->tenantId);
        // Must come before the save: an answer that arrives after a change of account must not be
        // stored.
        co_await stillCurrent();
        QJsonArray maps;
        for (const StudentDto &learner : learners)
            maps.append(learner.toJson());
        // An empty answer is saved too, as "[]", and replaces an older list.
        preferences.setString(key, QString::fromUtf8(QJsonDocument(maps).toJson(QJsonDocument::Compact)));
    } catch (...) {
        // Kept for later because `co_await` is not allowed inside a catch handler, and the
        // fallback below has to wait.
        failure = std::current_exception();
    }

    if (failure) {
        // A change of account takes precedence over the gateway's own error and rules out the
        // fallback.
        co_await stillCurrent();
        try {
            std::rethrow_exception(failure);
        } catch (const SessionChangedError &) {
            throw;
        } catch (const GatewayHttpException &error) {
            // A refusal is an answer, not an outage: the list shown early is emptied and the error
            // goes to the caller. Another status, such as 503, leaves this handler and goes on to
            // the fallback.
            if (error.statusCode() == 401 || error.statusCode() == 403) {
                if (earlyList)
                    earlyList({});
                throw;
            }
        } catch (...) {
        }

        // A saved copy takes precedence over the session's slugs, even when it is "[]": that
        // yields an empty fallback result rather than a look-up on the device.
        const std::optional<QString> savedNow = preferences.getString(key);
        if (savedNow) {
            const std::optional<QList<StudentDto>> kept = decodeSaved(*savedNow);
            // Valid JSON of the wrong shape reports the gateway's failure, whereas text that is no
            // JSON leaves through the exception of `decodeSaved`.
            if (!kept)
                std::rethrow_exception(failure);
            learners = *kept;
        } else {
            QStringList slugs;
            for (const QString &slug : session.studentSlugs) {
                if (!slug.trimmed().isEmpty())
                    slugs << slug.trimmed();
            }
            if (slugs.isEmpty())
                std::rethrow_exception(failure);
            const QList<QVariantMap> rows = co_await setup.students->getStudentsBySlugs(slugs);
            const QSet<QString> wanted(slugs.cbegin(), slugs.cend());
            learners.clear();
            for (const QVariantMap &row : rows) {
                // A row may carry its identifier under any of these names. The first match takes
                // the row and `break` keeps it from being added twice; a row without a match is
                // dropped.
                for (const char *name : {"slug", "student_slug", "studentNumber", "student_number"}) {
                    if (wanted.contains(row.value(QLatin1String(name)).toString().trimmed())) {
                        learners << StudentDto::fromJson(QJsonObject::fromVariantMap(row));
                        break;
                    }
                }
            }
            // No learner found on the device means nothing to fall back on, so the gateway's
            // failure is reported instead of an empty list.
            if (learners.isEmpty())
                std::rethrow_exception(failure);
        }
        fallback = true;
    }

    // Covers the wait for the device's learners, so that rows read for an earlier account are not
    // returned.
    co_await stillCurrent();
    co_return resultOf(std::move(learners), fallback);
}
