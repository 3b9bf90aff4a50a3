/*
 * Normalises the names in both maps with one shared routine into sets, then matches a task to a
 * learner when the sets overlap.
 */
#include "features/family/lesson_launch/home_lesson_match.h"

#include <QSet>
#include <QVariantList>

namespace {

void addName(QSet<QString> &names, const QVariant &value)
{
    // Only texts name a learner: a number could match another child's.
    if (value.typeId() != QMetaType::QString)
        return;
    // Trimming comes before the empty test, so a text of spaces adds no name; " Ab1 " is kept as
    // "ab1".
    const QString text = value.toString().trimmed().toLower();
    if (!text.isEmpty())
        names.insert(text);
}

QSet<QString> namesOf(const QVariantMap &map)
{
    QSet<QString> names;
    for (const char *key : {"slug", "studentSlug", "student_slug", "studentNumber", "student_number", "externalId",
                            "externalSlug"})
        addName(names, map.value(QLatin1String(key)));
    const QVariant aliases = map.value(QStringLiteral("studentAliases"));
    // A single text stored here is no list and adds nothing.
    if (aliases.typeId() == QMetaType::QVariantList || aliases.typeId() == QMetaType::QStringList) {
        for (const QVariant &alias : aliases.toList())
            addName(names, alias);
    }
    return names;
}

} // namespace

bool homeLessonMatchesStudent(const QVariantMap &task, const QVariantMap &learner, const QString &slug)
{
    const QSet<QString> taskNames = namesOf(task);
    QSet<QString> learnerNames = namesOf(learner);
    const QString own = slug.trimmed().toLower();
    if (!own.isEmpty())
        learnerNames.insert(own);
    // The keys are not compared pairwise: a task's "studentNumber" may match the learner's "slug".
    return taskNames.intersects(learnerNames);
}
