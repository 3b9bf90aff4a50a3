#pragma once

#include <QString>
#include <QVariantMap>

// Whether a home lesson is for a learner: the task's and the learner's names share one. A map's
// names are its texts "slug", "studentSlug", "student_slug", "studentNumber", "student_number",
// "externalId" and "externalSlug" and the text items of "studentAliases", each trimmed and
// lower-cased, empty ones left out (numbers name nobody); the learner's side also holds `slug`.
// Empty sides never match.
bool homeLessonMatchesStudent(const QVariantMap &task, const QVariantMap &learner, const QString &slug);
