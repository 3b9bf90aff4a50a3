#pragma once

// Reads a produced PDF back with Poppler: what a reader of the file sees.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>

#include <poppler-qt6.h>

#include <memory>

namespace pdf_read_back {

struct Word
{
    int page = 0;
    QString text;
    QRectF box;
};

class ReadBack
{
public:
    explicit ReadBack(const QByteArray &bytes) : m_document(Poppler::Document::loadFromData(bytes)) {}

    bool isValid() const { return m_document && !m_document->isLocked(); }
    int pageCount() const { return m_document ? m_document->numPages() : 0; }
    std::unique_ptr<Poppler::Page> page(int index) const { return m_document->page(index); }
    QSizeF pageSize(int index) const { return page(index)->pageSizeF(); }

    // The page's text with every run of white space made one blank.
    QString pageText(int index) const { return page(index)->text(QRectF()).simplified(); }
    QString text() const
    {
        QStringList pages;
        for (int i = 0; i < pageCount(); ++i)
            pages << pageText(i);
        return pages.join(QLatin1Char(' '));
    }

    QList<Word> words() const
    {
        QList<Word> all;
        for (int i = 0; i < pageCount(); ++i) {
            for (const auto &box : page(i)->textList())
                all.append({i, box->text(), box->boundingBox()});
        }
        return all;
    }
    bool hasWord(const QString &text) const
    {
        const QList<Word> all = words();
        return std::any_of(all.cbegin(), all.cend(), [&](const Word &word) { return word.text == text; });
    }

    QList<Poppler::FontInfo> fonts() const { return m_document->fonts(); }

    // Page `index` drawn at `dpi` (72: one pixel a point).
    QImage render(int index, double dpi = 72) const
    {
        m_document->setRenderHint(Poppler::Document::Antialiasing, false);
        return page(index)->renderToImage(dpi, dpi);
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
};

// The text without any white space, for lines whose blanks extraction does not keep (around a
// lone "/", or where a narrow column wraps).
inline QString squeezed(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

// Whether a pixel of `image` is within `tolerance` of `colour` in every channel.
inline bool hasColour(const QImage &image, const QColor &colour, int tolerance = 4)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qAbs(qRed(line[x]) - colour.red()) <= tolerance && qAbs(qGreen(line[x]) - colour.green()) <= tolerance
                && qAbs(qBlue(line[x]) - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace pdf_read_back
