#pragma once

#include <QByteArray>
#include <QString>

// A small, whole PDF of one A6 page with a dark-blue panel: what a test serves as a downloaded
// report when only its bytes matter.
QByteArray onePagePdf();

// A whole PDF of one default page with `text` drawn on it.
QByteArray textPdf(const QString &text);
