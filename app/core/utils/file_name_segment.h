#pragma once

#include <QString>

// The longest part of a file or folder name built from data (names, keys): well under every file
// system's limit, so a save never fails for the length of a learner's or a space's name.
inline constexpr int kMaxFileNameSegment = 60;

// `text` as one part of a file name: lower case, every run of characters other than a-z and 0-9
// turned into a single "_", none at either end, at most kMaxFileNameSegment characters; empty
// when nothing is left.
QString fileNameSegment(const QString &text);

// A file name a server chose, made safe to save: its last path component, every character but
// letters, digits, space and "._()-" made "_", no leading dot, ending in ".<extension>" (added when
// missing) and at most 120 characters; `fallback` when nothing usable is left or the name holds
// control characters.
QString safeDownloadFileName(const QString &name, const QString &extension, const QString &fallback);
