#include "screens/parent_schedule/parent_fridge_roster.h"

#include <QSet>

#include <algorithm>

QList<ParentCentreLesson> fridgeLessonsForWeek(const QList<ParentCentreLesson> &lessons, const QDate &weekStart)
{
    static const QSet<QString> dropped{QStringLiteral("cancelled"), QStringLiteral("canceled"), QStringLiteral("removed")};
    const QDate weekEnd = weekStart.addDays(7);
    QList<ParentCentreLesson> kept;
    QSet<QString> seen;
    for (const ParentCentreLesson &lesson : lessons) {
        if (dropped.contains(lesson.status.toLower()) || lesson.day < weekStart || lesson.day >= weekEnd)
            continue;
        const QString key = QStringList{QString::number(lesson.day.dayOfWeek()), lesson.slot, lesson.teachingSpaceSlug,
                                        lesson.classSessionSlug}
                                .join(QLatin1Char('|'));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept << lesson;
    }
    // "9:00" pads to "09:00" so that it sorts before "10:00".
    std::stable_sort(kept.begin(), kept.end(), [](const ParentCentreLesson &a, const ParentCentreLesson &b) {
        if (a.day.dayOfWeek() != b.day.dayOfWeek())
            return a.day.dayOfWeek() < b.day.dayOfWeek();
        return a.slot.rightJustified(5, QLatin1Char('0')) < b.slot.rightJustified(5, QLatin1Char('0'));
    });
    return kept;
}
