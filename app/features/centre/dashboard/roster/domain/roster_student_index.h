#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// Finds the loaded learner a cloud roster row names, by slug or learner number. A key that two
// learners share names nobody.
class RosterStudentIndex
{
public:
    explicit RosterStudentIndex(const QList<QVariantMap> &students);

    // The learner of the slug, else of the number; none when a key is shared, or when slug and
    // number name two different learners.
    std::optional<QVariantMap> match(const QString &slug, const std::optional<QString> &number) const;
    // A copy of the row whose "student_slug" is the matched learner's own key.
    QVariantMap localScheduleRow(const QVariantMap &row) const;

private:
    QList<QVariantMap> m_students;
    QHash<QString, int> m_keys;
    QSet<QString> m_ambiguous;
};
