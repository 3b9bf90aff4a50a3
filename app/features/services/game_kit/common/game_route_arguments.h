#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the word games read from the arguments their route was opened with.
namespace game_route {

// The arguments as a map: a QVariantMap or QJsonObject as it stands, anything else as empty.
QVariantMap argumentMap(const QVariant &arguments);
// The learner record: the "student" value when it is a map, else the arguments themselves.
QVariantMap learnerRecord(const QVariantMap &arguments);
// The first plain value (no map or list) whose text, trimmed, is not blank; that text, trimmed.
std::optional<QString> firstUsableText(const QVariantList &values);
// The learner key every game store is keyed by: the arguments' "studentSlug", then the record's
// "slug", "student_slug", "studentSlug" and "studentNumber" (blank ones passed over); else
// "arcade_player:" and the record's "id"; else "arcade_guest".
QString learnerKey(const QVariant &arguments);

} // namespace game_route
