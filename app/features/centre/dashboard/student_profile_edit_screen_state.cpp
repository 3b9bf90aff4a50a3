/*
 * Keeps one learner's pending grade and language edit and carries it to the gateway and the local
 * store. The constructor fixes the slug, the original values and the session's revision and scope;
 * after that the chosen values are plain public fields that the owner writes directly. save()
 * takes the difference between chosen and original, posts it, patches the local row and then
 * announces the change. The check built from the fixed session values runs between those steps, so
 * an account change part-way ends the save as failed.
 */
#include "features/centre/dashboard/student_profile_edit_screen_state.h"

#include "backend/api/gateway_api_client.h"
#include "core/app_exception.h"
#include "core/values/dropdown_safe.h"
#include "features/centre/dashboard/create_student_screen_state.h"
#include "data/database/learner_settings_rows.h"
#include "features/rewards/ledger/progress_changes.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonObject>
#include <QPointer>

namespace {

// The first of the keys whose value reads as a non-empty text, trimmed.
QString firstText(const QVariantMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = textOf(row.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The second key is used not only when the first is absent but also when its value has no
// canonical form: an unrecognised "school_grade" beside a valid "grade" gives the latter.
std::optional<QString> canonicalOf(const QVariantMap &row, const char *first, const char *second,
                                   std::optional<QString> (*canonical)(const QString &))
{
    if (std::optional<QString> value = canonical(textOf(row.value(QLatin1String(first)))))
        return value;
    return canonical(textOf(row.value(QLatin1String(second))));
}

std::optional<QString> gradeOf(const QString &value)
{
    return DropdownSafe::parseGradeToCanonical(value);
}

std::optional<QString> languageOf(const QString &value)
{
    return DropdownSafe::canonicalLanguage(value);
}

// Captures the two values rather than the state object, so the check can still run after that
// object has been destroyed.
std::function<void()> currentCheck(int revision, std::optional<QString> scope)
{
    return [revision, scope] {
        if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision || currentSyncScope() != scope)
            throw SessionChangedError();
    };
}

} // namespace

StudentProfileEditScreenState::StudentProfileEditScreenState(const QVariantMap &row, QObject *parent)
    : QObject(parent),
      m_slug(firstText(row, {"slug", "student_slug", "studentNumber"})),
      m_originalGrade(canonicalOf(row, "school_grade", "grade", gradeOf)),
      m_originalLanguage(canonicalOf(row, "learning_language", "language", languageOf)),
      m_revision(SessionScopeChanges::revision()),
      m_scope(currentSyncScope())
{
    const QVariant name = row.value(QStringLiteral("name"));
    // Only an absent or null name gets the fallback.
    m_name = name.isNull() || !name.isValid() ? QStringLiteral("Student") : textOf(name);
    chosenGrade = m_originalGrade;
    chosenLanguage = m_originalLanguage;
}

const QStringList &StudentProfileEditScreenState::grades()
{
    return CreateStudentScreenState::grades();
}

const QStringList &StudentProfileEditScreenState::languages()
{
    return CreateStudentScreenState::languages();
}

std::optional<QString> StudentProfileEditScreenState::shownValue(const std::optional<QString> &chosen,
                                                                 const QStringList &items)
{
    // A chosen value that is not among the items counts as no choice, so the error getters ask for
    // a new one even though the optional is filled.
    return chosen && items.contains(*chosen) ? chosen : std::nullopt;
}

QString StudentProfileEditScreenState::gradeError() const
{
    return shownValue(chosenGrade, grades()) ? QString() : QStringLiteral("Choose School grade.");
}

QString StudentProfileEditScreenState::languageError() const
{
    return shownValue(chosenLanguage, languages()) ? QString() : QStringLiteral("Choose Learning language.");
}

void StudentProfileEditScreenState::requireCurrent() const
{
    currentCheck(m_revision, m_scope)();
}

QVariantMap StudentProfileEditScreenState::changes() const
{
    QVariantMap changed;
    // Measured against the canonical original, so changing a grade and then changing it back gives
    // no entry. With no original, whatever is chosen counts as changed.
    if (chosenGrade && chosenGrade != m_originalGrade)
        changed.insert(QStringLiteral("school_grade"), *chosenGrade);
    if (chosenLanguage && chosenLanguage != m_originalLanguage)
        changed.insert(QStringLiteral("learning_language"), *chosenLanguage);
    return changed;
}

void StudentProfileEditScreenState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}

QCoro::Task<StudentProfileSaveOutcome> StudentProfileEditScreenState::save()
{
    // The flag is raised below before the first wait, so a second press during a running save ends
    // here without touching anything.
    if (m_saving)
        co_return StudentProfileSaveOutcome::busy;
    if (!gradeError().isEmpty() || !languageError().isEmpty())
        co_return StudentProfileSaveOutcome::incomplete;
    setSaving(true);

    // The steps keep their own copies: the page may close while they wait.
    const QPointer<StudentProfileEditScreenState> self(this);
    const std::function<void()> check = currentCheck(m_revision, m_scope);
    const QString slug = m_slug;
    const QVariantMap changed = changes();
    StudentProfileSaveOutcome outcome = StudentProfileSaveOutcome::saved;
    try {
        check();
        // Thrown inside the try, so a missing slug comes back as failed instead of reaching the
        // caller as an exception.
        if (slug.isEmpty())
            throw StateError(kMissingStudent);
        // With nothing changed, no request is sent, yet the listeners are still notified and the
        // outcome is saved.
        if (!changed.isEmpty()) {
            const QString path = QStringLiteral("/app/arcade/students/") + encodePathSegment(slug)
                                 + QStringLiteral("/profile");
            co_await GatewayApiClient().postMap(path, QJsonObject::fromVariantMap(changed));
            // The session may have changed during the request; throwing here keeps the patch out
            // of the local rows of another account.
            check();
            co_await LearnerSettingsRows::cacheStudentProfilePatch(slug, changed, check);
        }
        check();
        ProgressChanges::notify(slug);
    } catch (...) {
        outcome = StudentProfileSaveOutcome::failed;
    }
    // Null when the page closed during a wait; the outcome is still returned from the local copy.
    if (self)
        self->setSaving(false);
    co_return outcome;
}

#include "moc_student_profile_edit_screen_state.cpp"
