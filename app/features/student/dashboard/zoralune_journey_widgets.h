#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class QBoxLayout;

// The journey surface: near-white in the classic look, deep navy in the colourful one.
QColor zoraluneSurface(const QWidget *widget);
// `accent` as the colour of a text on the journey surface: as it is in the colourful look, and in
// the classic one darkened until it reads at 4.5 : 1 or better on the near-white surface.
QColor zoraluneTextAccent(const QWidget *widget, const QColor &accent);

// One figure card: icon, label, value ("--" and "N/A" show as "—"), a bar for a value that ends
// in "%", and the caption when it is not empty.
class ZoraluneMetricTile : public QWidget
{
    Q_OBJECT
public:
    ZoraluneMetricTile(QString value, QString label, QString caption, QString icon, QColor accent, QWidget *parent = nullptr);

    QString shownValue() const;
    // The bar's fill 0..1, or -1 without a bar.
    qreal barFraction() const { return m_barFraction; }
    QWidget *bar() const { return m_bar; }
    QLabel *captionLabel() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QColor m_accent;
    qreal m_barFraction = -1;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_valueLabel = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_caption = nullptr;
};

// The reading trail's line: where each value sits in a chart of `width` × `height`.
struct TrailPainter
{
    // Scale clamped to 1..1,000,000; x = 6 + i·(W − 12)/(n − 1); y = H − 8 − v·(H − 18)/scale.
    // Fewer than two values give no points.
    static QList<QPointF> points(const QList<int> &values, qreal width, qreal height);
    static void paint(class QPainter &painter, const QList<int> &values, const QRectF &area, const QColor &line);
};

// Recent reading speeds, oldest first; takes no space with fewer than two values.
class ZoraluneReadingTrail : public QWidget
{
    Q_OBJECT
public:
    explicit ZoraluneReadingTrail(QList<int> values, QWidget *parent = nullptr);

    const QList<int> &values() const { return m_values; }
    QWidget *chart() const { return m_chart; }
    // Teal in the classic look, light cyan in the colourful one.
    QColor lineColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_values;
    QWidget *m_chart = nullptr;
};

// A small upper-case caption above a heading.
class ZoraluneEyebrow : public QLabel
{
    Q_OBJECT
public:
    explicit ZoraluneEyebrow(const QString &text, QWidget *parent = nullptr);
};

// The gold start button; busy shows a spinner and "Preparing your journey…", disabled.
class ZoraluneJourneyButton : public QWidget
{
    Q_OBJECT
public:
    explicit ZoraluneJourneyButton(std::function<void()> action, bool busy = false, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QPushButton *button() const { return m_button; }

private:
    std::function<void()> m_action;
    bool m_busy = false;
    QPushButton *m_button = nullptr;
    QProgressBar *m_spinner = nullptr;
};

// "Your star power" with its journey button: beside the text from 680 px, below it when narrower.
class JourneySectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit JourneySectionHeader(std::function<void()> action, QWidget *parent = nullptr);

    ZoraluneJourneyButton *journeyButton() const { return m_button; }
    // Whether the button sits beside the text.
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ZoraluneJourneyButton *m_button = nullptr;
    QWidget *m_text = nullptr;
    QBoxLayout *m_layout = nullptr;
    bool m_wide = false;
};
