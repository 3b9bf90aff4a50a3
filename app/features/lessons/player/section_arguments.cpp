/*
 * Packs typed values into a section screen's route arguments and reads them back, matching the
 * stored type exactly, so a merely convertible value counts as absent.
 */
#include "features/lessons/player/section_arguments.h"

#include <QJsonObject>

QVariantMap sectionArgumentsOf(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    // JSON cannot carry the two custom types, so both readers find nothing in a map converted
    // here.
    if (arguments.typeId() == QMetaType::QJsonObject)
        return arguments.toJsonObject().toVariantMap();
    return {};
}

std::shared_ptr<SpellingRewardAttempt> rewardAttemptOf(const QVariantMap &arguments)
{
    const QVariant value = arguments.value(QStringLiteral("rewardAttempt"));
    // A missing key yields an invalid QVariant, which fails this test too.
    if (value.metaType() != QMetaType::fromType<std::shared_ptr<SpellingRewardAttempt>>())
        return nullptr;
    return value.value<std::shared_ptr<SpellingRewardAttempt>>();
}

QVariant rewardAttemptArgument(std::shared_ptr<SpellingRewardAttempt> attempt)
{
    return QVariant::fromValue(std::move(attempt));
}

SectionSubmitAction sectionCompletedOf(const QVariantMap &arguments)
{
    const QVariant value = arguments.value(QStringLiteral("onSectionCompleted"));
    if (value.metaType() != QMetaType::fromType<SectionSubmitAction>())
        return {};
    return value.value<SectionSubmitAction>();
}

QVariant sectionCompletedArgument(SectionSubmitAction action)
{
    // The parameter's type fixes the stored metatype that sectionCompletedOf compares against.
    return QVariant::fromValue(std::move(action));
}
