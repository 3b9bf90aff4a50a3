/*
 * Indexes learners under each identifier their rows carry and uses that index to resolve the
 * learner a schedule row means. The constructor fills both the key table and the set of shared
 * keys, and lookups only read them. A doubtful match gives no learner, so a schedule row is never
 * rewritten to a guess.
 */
#include "features/centre/dashboard/roster/domain/roster_student_index.h"

#include "core/utils/json_read.h"

RosterStudentIndex::RosterStudentIndex(const QList<QVariantMap> &students) : m_students(students)
{
    for (int index = 0; index < m_students.size(); ++index) {
        const QVariantMap &student = m_students.at(index);
        for (const char *field : {"slug", "student_slug", "studentSlug", "studentNumber", "student_number"}) {
            const QString key = textOf(student.value(QString::fromLatin1(field))).trimmed();
            if (key.isEmpty() || m_ambiguous.contains(key))
                continue;
            const auto found = m_keys.constFind(key);
            // A learner whose slug and number are the same text meets its own index here, which is
            // not a conflict.
            if (found == m_keys.constEnd()) {
                m_keys.insert(key, index);
            } else if (*found != index) {
                // The key is remembered as shared as well as removed; otherwise a third learner
                // with it would be entered as its only owner.
                m_keys.remove(key);
                m_ambiguous.insert(key);
            }
        }
    }
}

std::optional<QVariantMap> RosterStudentIndex::match(const QString &slug, const std::optional<QString> &number) const
{
    std::optional<int> matched;
    for (const QString &candidate : {slug.trimmed(), number.value_or(QString()).trimmed()}) {
        if (candidate.isEmpty())
            continue;
        // A shared slug ends the search even when the number alone would name one learner. A
        // candidate that is merely unknown is skipped, so the number can still match.
        if (m_ambiguous.contains(candidate))
            return std::nullopt;
        const auto found = m_keys.constFind(candidate);
        if (found == m_keys.constEnd())
            continue;
        if (!matched)
            matched = *found;
        else if (*matched != *found)
            return std::nullopt;
    }
    if (!matched)
        return std::nullopt;
    return m_students.at(*matched);
}

QVariantMap RosterStudentIndex::localScheduleRow(const QVariantMap &row) const
{
    auto firstOf = [&row](const char *first, const char *second) -> std::optional<QString> {
        // A null under the first name falls through to the second, but an empty text does not.
        for (const char *key : {first, second}) {
            const auto found = row.constFind(QString::fromLatin1(key));
            if (found != row.constEnd() && !found->isNull())
                return textOf(*found);
        }
        return std::nullopt;
    };
    const QString slug = firstOf("student_slug", "studentSlug").value_or(QString());
    const std::optional<QString> number = firstOf("student_number", "studentNumber");
    const std::optional<QVariantMap> learner = match(slug, number);
    QString key;
    if (learner) {
        key = textOf(learner->value(QStringLiteral("slug"))).trimmed();
        if (key.isEmpty())
            key = textOf(learner->value(QStringLiteral("studentNumber"))).trimmed();
    }
    QVariantMap local = row;
    // Without a match, or when the learner has no key, the row is returned as it came.
    if (!key.isEmpty())
        local.insert(QStringLiteral("student_slug"), key);
    return local;
}
