/*
 * Reads typed fields from a published game map, strictly for the skill and leniently for the
 * languages.
 */
#include "features/arcade/hub/factory/published_factory_game.h"

#include "core/app_exception.h"

QString EducationalGame::primarySkill() const
{
    const QVariant skill = m_json.value(QStringLiteral("primarySkill"));
    if (skill.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("primarySkill is not text"));
    return skill.toString();
}

QStringList EducationalGame::languages() const
{
    QStringList codes;
    // Entries that are not text are skipped: ["en", 3, "af"] gives "en" and "af".
    for (const QVariant &code : m_json.value(QStringLiteral("languages")).toList()) {
        if (code.typeId() == QMetaType::QString)
            codes.append(code.toString());
    }
    return codes;
}
