#pragma once

#include <QString>

class KestrovaCopy;

// The report workspace's state and its batches keep their status lines, results and failures in
// English: callers compare them and they are written from parts (an action, a learner, a count).
// This reads one such line in the language of `copy` as it is shown: a known line, or a known form
// with its parts filled in (an action, report type or inner line among them read in turn); any
// other line (a learner's name, a service's own message) as it is.
QString reportWorkspaceLine(const QString &line, const KestrovaCopy &copy);
