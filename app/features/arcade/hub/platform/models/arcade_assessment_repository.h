#pragma once

#include "features/arcade/hub/platform/models/arcade_assessment_definition.h"

#include <QList>

#include <optional>

// The ten built-in check definitions in the order lists show them.
class ArcadeAssessmentRepository
{
public:
    static const QList<ArcadeAssessmentDefinition> &all();
    static std::optional<ArcadeAssessmentDefinition> byId(const QString &id);
};
