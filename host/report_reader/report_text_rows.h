#pragma once

#include "report_reader_backend.h"

// The row builders' pure steps: fragments gathered into lines from the top of the page down, each
// line's fragments from left to right joined by two spaces.
namespace report_text_rows {

QVariantList groupTextLayer(QList<TextFragment> fragments, int page);
QVariantList groupRecognised(QList<RecognisedFragment> fragments, int page);
// The rows of a page whose text layer gave no usable line: its whole text, line by line.
QVariantList wholeTextRows(const QString &text, int page);
std::optional<SchoolReportReadError> checkRowLimits(const QVariantList &rows);

// Counted and cut as user-perceived characters, so an emoji sequence is one.
qsizetype characterCount(const QString &text);
QString cutToCharacters(const QString &text, qsizetype count);

} // namespace report_text_rows
