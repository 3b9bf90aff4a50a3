#pragma once

#include "features/family/client/family_records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class ParentTenantContext;

// How the parent dashboard reads and joins its rows: learners of the centre, the device's rows and the
// family service's players.

// An integer, a whole real number or integer text; none for anything else (ids read from rows and
// route arguments).
std::optional<qint64> dashboardInteger(const QVariant &value);

// The first present of "slug", "student_slug" and "studentNumber", as text, trimmed; empty when none.
QString dashboardStudentSlug(const QVariantMap &row);

// "First Last" from the first guardian or parent name pair whose two parts are both filled.
std::optional<QString> combineGuardianName(const QVariantMap &row);
// The guardian's name as the learners carry it: linked learners first, then the centre's learners.
std::optional<QString> resolveGuardianDisplayName(const QList<QVariantMap> &linked, const QList<QVariantMap> &centre);

// The dashboard rows of the fetched learners: each device row with the fetched map of the same learner
// laid over it (fetched values win), then the fetched learners the device does not hold, in order.
// Learners are matched by lower-cased slug; fetched learners without a slug are left out.
QList<QVariantMap> mergeDashboardRows(const QList<QVariantMap> &fetched, const QList<QVariantMap> &deviceRows);

// The one family player that stands for a dashboard row: for a linked learner a "student" player of the
// centre naming the row's slug among its slug and aliases, for an own player the "personal" player made
// from the row's "cloud_id". Texts are compared exactly; none unless exactly one player qualifies.
std::optional<FamilyPlayer> familyDisplayPlayer(const QList<FamilyPlayer> &players, const QVariantMap &row,
                                                bool linkedLearner, const QString &franchiseId);

// The provider's name for the family side: the centre record's "name", the context's centre name, then
// its tenant name, skipping blank ones and bare ids; "Your learning provider" when none is left.
QString learningWorldName(const QVariantMap &centreRecord, const std::optional<ParentTenantContext> &context);

// The one learner a notice is about: the notice's "studentSlug" and "studentAliases" against each
// learner's identity keys, then those of its "rawPayload" chain. None for no match or several.
std::optional<QVariantMap> linkedStudentForActivity(const QList<QVariantMap> &students, const QVariantMap &activity);
