#pragma once

#include <QString>

// `text` as one part of a file name: lower case, every run of characters other than a-z and 0-9
// turned into a single "_", none at either end; empty when nothing is left.
QString fileNameSegment(const QString &text);
