#pragma once

#include <QStringList>
#include <QVariantMap>

// The online lesson columns of a learner row, in the order patches are built.
const QStringList &onlinePatchKeys();
// Narration settings, patched after the online columns.
const QStringList &narrationPatchKeys();

// The online column values a backend learner payload carries: integer columns as integers (a
// number truncated, true as 1, a numeric text parsed), other texts trimmed, the story as its slug
// when it has a bracketed part (the full name then becomes the label when the payload has none),
// the lesson sections as the JSON text of their list. A value that cannot be read is left out, so
// the result never holds a blank text or a "null". Pure; never fails.
QVariantMap extractOnlinePatch(const QVariantMap &payload);

// The same from a stored settings snapshot, which may use either the column names or the lesson
// names of the settings store ("readingWpm", "story", ...): per column the first present value
// wins. Narration and eye-exercise settings are not taken from a snapshot.
QVariantMap extractOnlinePatchFromSettingsSnapshot(const QVariantMap &settings);
