#pragma once

#include <QByteArray>
#include <QString>

// A downloaded document PDF: the name to save it under and its bytes.
struct ReportCardBinaryFile
{
    QString fileName;
    QByteArray bytes;

    friend bool operator==(const ReportCardBinaryFile &, const ReportCardBinaryFile &) = default;
};
