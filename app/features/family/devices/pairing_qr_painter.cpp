/*
 * Encodes a pairing text as a QR symbol and draws it in a widget. PairingQrPainter encodes in its
 * constructor and keeps the result as a flat, row-by-row list of flags, which paint() reads
 * through isDark(). PairingQrView owns one such painter and replaces it whole when the text
 * changes.
 */
#include "features/family/devices/pairing_qr_painter.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

PairingQrPainter::PairingQrPainter(QString text) : m_text(std::move(text))
{
    const QByteArray bytes = m_text.toUtf8();
    // The library allocates the symbol, so it must be released with QRcode_free. Version 0 lets
    // the library choose the size.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    // On failure m_count stays 0, and paint() then draws just the white background.
    if (!symbol)
        return;
    m_count = symbol->width;
    m_modules.resize(std::size_t(m_count) * std::size_t(m_count));
    // Only the lowest bit tells dark from light; the other bits describe the module's role in the
    // symbol.
    for (std::size_t index = 0; index < m_modules.size(); ++index)
        m_modules[index] = (symbol->data[index] & 1) != 0;
}

bool PairingQrPainter::isDark(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_count || row >= m_count)
        return false;
    return m_modules[std::size_t(row) * std::size_t(m_count) + std::size_t(column)];
}

void PairingQrPainter::paint(QPainter &painter, QSize size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
    if (m_count > 0) {
        // The 8 stands for four light modules on both sides: 21 modules on a side of 240 give 240
        // / 29, about 8.28 per module, and a margin of about 33.1.
        const qreal module = qreal(qMin(size.width(), size.height())) / qreal(m_count + 8);
        const qreal margin = module * 4;
        for (int row = 0; row < m_count; ++row) {
            for (int column = 0; column < m_count; ++column) {
                if (isDark(column, row))
                    painter.fillRect(QRectF(margin + column * module, margin + row * module, module, module), Qt::black);
            }
        }
    }
    painter.restore();
}

PairingQrView::PairingQrView(QString text, QWidget *parent) : QWidget(parent), m_painter(std::move(text))
{
    setObjectName(QStringLiteral("pairingQr"));
    setMaximumSize(kMaxSide, kMaxSide);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("QR code"));
}

void PairingQrView::setText(const QString &text)
{
    PairingQrPainter next(text);
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = std::move(next);
    update();
}

void PairingQrView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int side = qMin(width(), height());
    m_painter.paint(painter, QSize(side, side));
}

#include "moc_pairing_qr_painter.cpp"
