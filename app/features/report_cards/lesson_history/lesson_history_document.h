#pragma once

#include "models/lesson_history_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The printed lesson history of one learner: A4 portrait, a running header and "Page i / n" footer,
// an opening block and one block per session with its activity table. Throws AppException when the
// fonts or the writer fail.
QByteArray buildLessonHistoryPdf(const QString &statusLine, const QString &filterLabel,
                                 const QList<LessonHistorySession> &sessions, const QString &slug, const QString &name);
