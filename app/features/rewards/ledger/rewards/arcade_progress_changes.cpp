#include "features/rewards/ledger/rewards/arcade_progress_changes.h"

#include <QJsonValue>

namespace {
bool isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool sameJson(const QVariant &a, const QVariant &b)
{
    return QJsonValue::fromVariant(a) == QJsonValue::fromVariant(b);
}

bool sentWhole(const QString &key, const QStringList &prefix)
{
    if (key == QLatin1String("checkpoint") || key == QLatin1String("last_result"))
        return true;
    return !prefix.isEmpty()
        && (prefix.first() == QLatin1String("checkpoints") || prefix.first() == QLatin1String("best_by_level"));
}
} // namespace

QVariantList arcadeProgressChanges(const QVariantMap &before, const QVariantMap &after, const QStringList &prefix)
{
    QStringList keys = before.keys();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            keys.append(it.key());
    }

    QVariantList changes;
    for (const QString &key : keys) {
        const bool inBefore = before.contains(key);
        const bool inAfter = after.contains(key);
        const QVariant previous = before.value(key);
        const QVariant next = after.value(key);
        if (inBefore == inAfter && sameJson(previous, next))
            continue;
        const QStringList path = prefix + QStringList{key};
        if (!inAfter) {
            changes.append(QVariantMap{{QStringLiteral("path"), path},
                                       {QStringLiteral("remove"), true},
                                       {QStringLiteral("previous"), previous}});
            continue;
        }
        if (isMap(next) && !sentWhole(key, prefix)) {
            changes.append(arcadeProgressChanges(isMap(previous) ? previous.toMap() : QVariantMap(), next.toMap(), path));
            continue;
        }
        QVariantMap change{{QStringLiteral("path"), path}, {QStringLiteral("value"), next}};
        if (inBefore)
            change.insert(QStringLiteral("previous"), previous);
        changes.append(change);
    }
    return changes;
}
