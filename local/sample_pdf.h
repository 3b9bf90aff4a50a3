#pragma once

#include <QByteArray>
#include <QString>

// A small, whole PDF of one A6 page with a dark-blue panel: what a test serves as a downloaded
// report when only its bytes matter.
QByteArray onePagePdf();

// A whole PDF of one default page with `text` drawn on it.
QByteArray textPdf(const QString &text);

// A whole zip file (what an Excel workbook is) of `size` bytes or a little more: a local file
// header, filler, and the end-of-central-directory record at its end.
QByteArray wholeZip(qsizetype size = 64);

// A whole PDF saved as two revisions, the first ending in a first-page trailer whose "startxref"
// is 0, as linearized files have; `firstEnd` receives the offset just past that first "%%EOF".
QByteArray twoRevisionPdf(qsizetype *firstEnd);
