/*
 * Builds small PDF and zip files in memory as byte arrays: two PDFs are drawn through QPdfWriter,
 * while the two-revision PDF and the zip are spelled out byte by byte.
 */
#include "local/sample_pdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

QByteArray onePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        painter.fillRect(QRect(100, 100, 800, 400), Qt::darkBlue);
    }
    // Read only after the block has ended the painter and then the writer, since the PDF is
    // completed at that point.
    return buffer.data();
}

QByteArray textPdf(const QString &text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, text);
    }
    return bytes;
}

QByteArray wholeZip(qsizetype size)
{
    QByteArray bytes("PK\x03\x04", 4);
    // The 4 and 22 are the lengths of the opening signature and the end record: 64 gives 38 filler
    // bytes, and a size below 26 still gives 26.
    bytes += QByteArray(std::max<qsizetype>(0, size - 4 - 22), 'z');
    bytes += QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    return bytes;
}

QByteArray twoRevisionPdf(qsizetype *firstEnd)
{
    QByteArray bytes = "%PDF-1.4\n1 0 obj\n<< /Linearized 1 >>\nendobj\n";
    bytes += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\nstartxref\n0\n%%EOF\n";
    if (firstEnd)
        *firstEnd = bytes.size();
    bytes += "2 0 obj\n<< /Type /Catalog /Pad (" + QByteArray(3000, 'p') + ") >>\nendobj\n";
    // Taken before the table is appended, so the last startxref gives the offset of its "xref"
    // word.
    const qsizetype mainTable = bytes.size();
    bytes += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 2 0 R >>\nstartxref\n"
             + QByteArray::number(mainTable) + "\n%%EOF\n";
    return bytes;
}
