#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

// The QR symbol of a pairing text and its drawing. The symbol (byte mode, error correction level M,
// the smallest version from 1 to 40 that holds the text) is made once, when the painter is made;
// painting only draws it.
class PairingQrPainter
{
public:
    explicit PairingQrPainter(QString text);

    const QString &text() const { return m_text; }
    // Modules per side; 0 when the text does not fit any version.
    int moduleCount() const { return m_count; }
    bool isDark(int column, int row) const;

    // Fills `size` white and draws each dark module as a black square, without anti-aliasing, with
    // a white margin of four modules; a module is the shorter side / (count + 8).
    void paint(QPainter &painter, QSize size) const;
    bool shouldRepaint(const PairingQrPainter &old) const { return old.m_text != m_text; }

private:
    QString m_text;
    int m_count = 0;
    std::vector<bool> m_modules;
};

// A square view of a pairing QR, at most 240 wide.
class PairingQrView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxSide = 240;

    explicit PairingQrView(QString text, QWidget *parent = nullptr);

    const PairingQrPainter &painter() const { return m_painter; }
    // Shows `text`; the view repaints only when it differs from the one shown.
    void setText(const QString &text);

    QSize sizeHint() const override { return QSize(kMaxSide, kMaxSide); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qMin(width, int(kMaxSide)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PairingQrPainter m_painter;
};
