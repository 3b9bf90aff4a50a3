/*
 * Decides whether a home lesson belongs to a learner by gathering the names on both sides into
 * sets and looking for one in common.
 */
#include "features/family/home_lesson_match.h"

#include <QSet>
#include <QVariantList>

namespace {

QSet<QString> namesOf(const QVariantMap &map)
{
    QSet<QString> names;
    for (const char *key : {"slug", "studentSlug", "student_slug", "studentNumber", "student_number", "externalId",
                            "externalSlug"}) {
        const QVariant value = map.value(QLatin1String(key));
        // Numbers are compared as text, so a studentNumber of 42 on the task meets "42" on the
        // learner. Missing and null values add no name.
        if (!value.isValid() || value.isNull())
            continue;
        const QString text = value.toString().toLower();
        if (!text.isEmpty())
            names.insert(text);
    }
    const QVariant aliases = map.value(QStringLiteral("studentAliases"));
    if (aliases.typeId() == QMetaType::QVariantList || aliases.typeId() == QMetaType::QStringList) {
        for (const QVariant &alias : aliases.toList()) {
            const QString text = alias.toString().trimmed();
            if (!text.isEmpty())
                names.insert(text);
        }
    }
    return names;
}

} // namespace

bool homeLessonMatchesStudent(const QVariantMap &task, const QVariantMap &learner, const QString &slug)
{
    const QSet<QString> taskNames = namesOf(task);
    QSet<QString> learnerNames = namesOf(learner);
    const QString own = slug.trimmed().toLower();
    // A blank slug is left out, so two sides without names cannot meet on an empty one.
    if (!own.isEmpty())
        learnerNames.insert(own);
    return taskNames.intersects(learnerNames);
}
