/*
 * Turns loosely typed task maps into the few answers that decide how a home lesson is shown. The
 * submitted check feeds the playable check, and the presentation uses both to pick one lesson and
 * describe it. Nothing changes between calls, so equal maps give equal answers.
 */
#include "features/family/public/parent_dashboard/home_lesson_state.h"

#include <QSet>
#include <QStringList>

namespace {

// Only a real boolean true counts; the string "true" or the number 1 reads as false.
bool isTrue(const QVariantMap &task, const QString &key)
{
    const QVariant value = task.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString taskId(const QVariantMap &task)
{
    QString id = task.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        id = task.value(QStringLiteral("assignmentId")).toString();
    return id;
}

} // namespace

QString homeLessonStatus(const QVariantMap &task)
{
    return task.value(QStringLiteral("status")).toString().trimmed().toLower();
}

bool homeLessonSubmitted(const QVariantMap &task)
{
    if (isTrue(task, QStringLiteral("completed")))
        return true;
    const QString status = homeLessonStatus(task);
    return status == QLatin1String("completed") || status == QLatin1String("submitted");
}

bool homeLessonPlayable(const QVariantMap &task)
{
    // The flags go before the status: "assigned" with a true submissionPending is not playable.
    if (homeLessonSubmitted(task) || isTrue(task, QStringLiteral("submissionPending")))
        return false;
    static const QStringList open{QStringLiteral("assigned"), QStringLiteral("sent"),   QStringLiteral("pending"),
                                  QStringLiteral("viewed"),   QStringLiteral("opened"), QStringLiteral("started"),
                                  QStringLiteral("in_progress")};
    const QString status = homeLessonStatus(task);
    // A missing status counts as open, while an unlisted one such as "expired" closes the lesson.
    return status.isEmpty() || open.contains(status);
}

std::optional<QVariantMap> homeLessonPresentation(const QList<QVariantMap> &openLessons,
                                                  const QList<QVariantMap> &childTasks)
{
    QSet<QString> taskIds;
    for (const QVariantMap &task : childTasks) {
        // Tasks without an ID stay out of the set, so an open lesson without one is not mistaken
        // for a home task.
        const QString id = taskId(task);
        if (!id.isEmpty())
            taskIds.insert(id);
    }

    const QVariantMap *chosen = nullptr;
    for (const QVariantMap &lesson : openLessons) {
        if (!taskIds.contains(taskId(lesson)) && homeLessonPlayable(lesson)) {
            chosen = &lesson;
            break;
        }
    }
    // The first home task is taken whatever its status, so one already handed in still shows, as
    // completed.
    if (!chosen && !childTasks.isEmpty())
        chosen = &childTasks.first();
    if (!chosen)
        return std::nullopt;

    const bool submitted = homeLessonSubmitted(*chosen);
    // Submitted wins over pending, so the two flags are never both true.
    const bool pending = !submitted && isTrue(*chosen, QStringLiteral("submissionPending"));
    const QString status = homeLessonStatus(*chosen);
    const bool settled = submitted || pending;
    return QVariantMap{
        {QStringLiteral("assignmentId"), taskId(*chosen)},
        {QStringLiteral("available"), settled ? false : homeLessonPlayable(*chosen)},
        {QStringLiteral("completed"), submitted},
        {QStringLiteral("submissionPending"), pending},
        {QStringLiteral("isNew"),
         settled ? false : (status != QLatin1String("started") && status != QLatin1String("in_progress"))},
    };
}
