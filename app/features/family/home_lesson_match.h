#pragma once

#include <QString>
#include <QVariantMap>

// Whether a home lesson is for a learner: the task's and the learner's names share one. A map's
// names are the lower-cased non-empty "slug", "studentSlug", "student_slug", "studentNumber",
// "student_number", "externalId" and "externalSlug" and the trimmed "studentAliases" texts; the
// learner's side also holds `slug`, trimmed and lower-cased. Empty sides never match.
bool homeLessonMatchesStudent(const QVariantMap &task, const QVariantMap &learner, const QString &slug);
