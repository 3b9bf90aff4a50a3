#pragma once

#include "data/models/lesson_history_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct ReportPdfFonts;

// The printed lesson history of one learner: A4 portrait, a running header and "Page i / n" footer,
// an opening block and one block per session with its activity table. Throws AppException when the
// fonts or the writer fail.
QByteArray buildLessonHistoryPdf(const QString &statusLine, const QString &filterLabel,
                                 const QList<LessonHistorySession> &sessions, const QString &slug, const QString &name);
// The same with fonts loaded beforehand and the time it names as generated: it reads nothing the
// GUI thread owns, so it may run on another thread.
QByteArray buildLessonHistoryPdf(const ReportPdfFonts &fonts, const QDateTime &generatedAt, const QString &statusLine,
                                 const QString &filterLabel, const QList<LessonHistorySession> &sessions, const QString &slug,
                                 const QString &name);
