#pragma once

#include "report_reader_backend.h"

// The row builders' pure steps: fragments gathered into lines from the top of the page down, each
// line's fragments from left to right joined by two spaces.
namespace report_text_rows {

QVariantList groupTextLayer(QList<TextFragment> fragments, int page);
QVariantList groupRecognised(QList<RecognisedFragment> fragments, int page);
QVariantList textLayerRows(QList<TextFragment> lines, const QString &wholeText, int page);
std::optional<SchoolReportReadError> checkRowLimits(const QVariantList &rows);

// Counted and cut as user-perceived characters, so an emoji sequence is one.
qsizetype characterCount(const QString &text);
QString cutToCharacters(const QString &text, qsizetype count);

} // namespace report_text_rows
