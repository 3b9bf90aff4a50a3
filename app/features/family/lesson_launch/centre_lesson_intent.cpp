#include "features/family/lesson_launch/centre_lesson_intent.h"

#include "core/app_exception.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// A text id as it is; a whole number in its digits; anything else none.
std::optional<QString> assignmentIdText(const QVariant &value)
{
    switch (value.typeId())
    {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Numbers read from JSON arrive as doubles; only exact whole numbers are ids.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) <= 9007199254740992.0)
            return QString::number(qint64(number));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<ChildLearningIntent> centreLessonIntent(const QList<QVariantMap> &lessons,
                                                      const std::optional<QVariantMap> &selectedTask)
{
    if (!selectedTask && lessons.isEmpty())
        return std::nullopt;
    const QVariantMap task = selectedTask ? *selectedTask : lessons.first();
    static const QStringList kPlayable = {QString(), QStringLiteral("assigned"), QStringLiteral("pending"), QStringLiteral("viewed"),
                                          QStringLiteral("opened"), QStringLiteral("started"), QStringLiteral("in_progress")};
    const QVariant status = task.value(QStringLiteral("status"));
    // A present status that is not text (a number, a map, a list, null) says nothing playable.
    const bool text = !status.isValid() || status.typeId() == QMetaType::QString;
    const QString statusText = status.isValid() ? status.toString().trimmed().toLower() : QString();
    if (!text || !kPlayable.contains(statusText))
        throw FormatException(QStringLiteral("This lesson is no longer available. Refresh your lessons and try again."));
    const QVariant id = task.contains(QStringLiteral("id")) && !task.value(QStringLiteral("id")).isNull()
                            ? task.value(QStringLiteral("id"))
                            : task.value(QStringLiteral("assignmentId"));
    // Anchored at both ends ("$" alone would let a trailing line break through).
    static const QRegularExpression kAssignment(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,100}")));
    const std::optional<QString> assignment = assignmentIdText(id);
    if (!assignment || !kAssignment.match(*assignment).hasMatch())
        throw FormatException(QStringLiteral("This lesson is missing a valid assignment. Refresh your lessons and try again."));
    ChildLearningIntent intent;
    intent.destination = ChildLearningDestination::lesson;
    intent.assignmentId = *assignment;
    return intent;
}
