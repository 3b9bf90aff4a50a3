/*
 * Turns a loosely typed map into a trial, checking the kind of each value before converting it.
 * The helpers come in pairs: the required readers throw on a missing key, and the optional ones
 * test for absence first and then apply the same kind of check. Nothing is converted silently, so
 * a number given as text is an error.
 */
#include "features/services/game_kit/rules/arcade_mission_trial.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

namespace {
// Never returns, which lets the readers below go straight on to the conversion after their check.
[[noreturn]] void wrongTrialKind(const QString &key, const char *expected)
{
    throw TypeError(QStringLiteral("Mission trial field \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

bool trialValueAbsent(const QVariantMap &map, const QString &key)
{
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

QString trialText(const QVariantMap &map, const QString &key)
{
    // A missing key gives an invalid QVariant, whose type is not QString, so it fails the same
    // check as a wrong kind.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        wrongTrialKind(key, "a text");
    return value.toString();
}

std::optional<QString> optionalTrialText(const QVariantMap &map, const QString &key)
{
    return trialValueAbsent(map, key) ? std::nullopt : std::optional<QString>(trialText(map, key));
}

QStringList trialTexts(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // An empty list passes, a missing one does not. The container must be a QVariantList; even a
    // QStringList is refused.
    if (value.typeId() != QMetaType::QVariantList)
        wrongTrialKind(key, "a list of texts");
    QStringList texts;
    for (const QVariant &entry : value.toList()) {
        // One entry of another kind rejects the whole list, and the error names the list's key,
        // not the entry.
        if (entry.typeId() != QMetaType::QString)
            wrongTrialKind(key, "a list of texts");
        texts.append(entry.toString());
    }
    return texts;
}

std::optional<qint64> optionalTrialInteger(const QVariantMap &map, const QString &key)
{
    if (trialValueAbsent(map, key))
        return std::nullopt;
    const QVariant value = map.value(key);
    // Checked before toLongLong(), which would also convert texts and fractions.
    if (!ExactJson::isInteger(value))
        wrongTrialKind(key, "an integer");
    return value.toLongLong();
}
} // namespace

ArcadeMissionTrial ArcadeMissionTrial::fromJson(const QVariantMap &map)
{
    ArcadeMissionTrial trial;
    // Fields are read in this order, so with several bad values the error names the first one
    // reached.
    trial.prompt = trialText(map, QStringLiteral("prompt"));
    trial.options = trialTexts(map, QStringLiteral("options"));
    trial.answer = optionalTrialText(map, QStringLiteral("answer"));
    trial.sequence = trialTexts(map, QStringLiteral("sequence"));
    trial.clue = optionalTrialText(map, QStringLiteral("clue"));
    trial.rule = optionalTrialText(map, QStringLiteral("rule"));
    trial.passage = optionalTrialText(map, QStringLiteral("passage"));
    trial.explanation = optionalTrialText(map, QStringLiteral("explanation"));
    // Tested for absence first so that a missing target stays apart from false.
    if (!trialValueAbsent(map, QStringLiteral("target"))) {
        const QVariant target = map.value(QStringLiteral("target"));
        if (target.typeId() != QMetaType::Bool)
            wrongTrialKind(QStringLiteral("target"), "a boolean");
        trial.target = target.toBool();
    }
    trial.ink = optionalTrialInteger(map, QStringLiteral("ink"));
    trial.cognitiveStep = optionalTrialInteger(map, QStringLiteral("cognitiveStep"));
    trial.frameInk = optionalTrialInteger(map, QStringLiteral("frameInk"));
    trial.previewMs = optionalTrialInteger(map, QStringLiteral("previewMs"));
    trial.responseWindowMs = optionalTrialInteger(map, QStringLiteral("responseWindowMs"));
    trial.reference = optionalTrialText(map, QStringLiteral("reference"));
    // trialTexts() throws on a missing key, so the guard is what makes this list optional; without
    // it the default empty list stays.
    if (!trialValueAbsent(map, QStringLiteral("flankers")))
        trial.flankers = trialTexts(map, QStringLiteral("flankers"));
    return trial;
}
