#pragma once

#include <QStringList>
#include <QVariant>

#include <optional>

// The nine lesson section ids in their fixed order.
const QStringList &lessonSectionOrder();

// The known section ids in `value` (a list of ids, or the JSON text of one), each once and in the
// fixed order; none when it is no list, does not decode, or names no known section.
std::optional<QStringList> parseLessonSections(const QVariant &value);
