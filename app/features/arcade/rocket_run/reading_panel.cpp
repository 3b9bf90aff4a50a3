/*
 * Shows a passage on a centred card and runs the given action when the button is pressed. The text
 * is drawn by an inner widget whose one layout routine both measures and paints, so the height it
 * asks for matches what it draws. setPassage passes the text on to that widget, which then asks
 * for a new size and a repaint.
 */
#include "features/arcade/rocket_run/reading_panel.h"

#include "features/arcade/rocket_run/rocket_run_page.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

// Plain text drawn line by line with extra space between the lines, which a label cannot give
// without reading its text as markup.
class ReadingPanel::PassageText : public QWidget
{
public:
    explicit PassageText(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("rr-passage"));
        QFont big = font();
        big.setPixelSize(26);
        big.setWeight(QFont::DemiBold);
        setFont(big);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Lets the layout ask heightForWidth, so a narrower card gets a taller text area.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // Painted text is not exposed to screen readers by itself; the accessible name carries it.
        setAccessibleName(text);
        // A new passage may wrap to another number of lines, so the layout must ask for the height
        // again; update() alone would repaint in the old space.
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return lay(width, nullptr); }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    // The height follows the width given; alone it asks for no more than a line.
    QSize minimumSizeHint() const override { return {120, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        lay(width(), &painter);
    }

private:
    // Lays the text out in `width`, drawing it when a painter is given; answers the height used.
    int lay(int width, QPainter *painter) const
    {
        if (m_text.isEmpty())
            return 0;
        const QFontMetricsF metrics(font());
        const double lineStep = metrics.height() * 1.5;
        QTextLayout layout(m_text, font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // Half of the extra spacing goes above the first line: with a font height of 30 the step
        // is 45 and the text starts 7.5 down.
        double y = (lineStep - metrics.height()) / 2;
        // createLine gives an invalid line once the text is used up, which ends the loop.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Keeps the line width positive while the widget has no width yet.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += lineStep;
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, 0));
        // Takes the starting offset off again, so the height is a whole number of steps, rounded
        // up: two steps of 45 give 97.5 - 7.5 = 90.
        return int(std::ceil(y - (lineStep - metrics.height()) / 2));
    }

    QString m_text;
};

ReadingPanel::ReadingPanel(std::function<void()> onDoneReading, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReadingPanel"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("rr-reading-card"));
    // Dark enough that the white passage stays readable over the rocket and the stars behind it.
    card->setStyleSheet(lookSheet(
        QStringLiteral("QFrame#rr-reading-card { background: %arcade.runReadingCard/0.78%; border-radius: 20px; }")));
    card->setMaximumWidth(800);
    // Maximum keeps the card no taller than its content asks for, while it still grows in width.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Against the stretches of 1 on each side, 100 gives the card nearly all the width until it
    // reaches 800; the sides then share the rest and keep it centred.
    outer->addWidget(card, 100);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    m_text = new PassageText(card);
    column->addWidget(m_text);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    m_done = rocket_run_page::button(QStringLiteral("Done reading"), card);
    m_done->setObjectName(QStringLiteral("rr-done-reading"));
    row->addWidget(m_done);
    column->addLayout(row);
    // The action moves into the connection, which keeps it as long as the button and panel live;
    // an empty one makes the press do nothing.
    connect(m_done, &QPushButton::clicked, this, [onDoneReading = std::move(onDoneReading)] {
        if (onDoneReading)
            onDoneReading();
    });
}

void ReadingPanel::setPassage(const QString &text)
{
    m_text->setText(text);
}

QString ReadingPanel::passage() const
{
    return m_text->text();
}

#include "moc_reading_panel.cpp"
