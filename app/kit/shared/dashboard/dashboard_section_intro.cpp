/*
 * Builds and paints the dashboard header card and restyles it from the palette of the nearest
 * DashboardViewScope. The constructor creates the child widgets once; afterwards the metric tiles
 * alone are thrown away and remade, when setMetrics runs. Colours held by child widgets (pixmaps,
 * text, style sheets) are pushed by applyLook, while the card and tile backgrounds read the
 * palette afresh in paintEvent. followScope ties applyLook to the scope's mode changes, and event
 * calls it again when the card is shown or gets a new parent.
 */
#include "kit/shared/dashboard/dashboard_section_intro.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/arranged_layout.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/text_colour.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kPadding = 18;
constexpr int kRadius = 20;
constexpr int kIconSize = 22;

// Recolours an icon by its shape: SourceIn keeps the alpha of the pixels already there and takes
// the colour from the fill, so soft edges stay soft.
QPixmap tinted(const QIcon &icon, int size, const QColor &color)
{
    QPixmap pixmap = icon.pixmap(size, size);
    // An icon without an image gives a null pixmap, which a QPainter cannot paint on.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

// All tiles on one row from kOneRowWidth on, each as wide as the row allows; below that one
// full-width tile per row. Spacing both ways.
class MetricTileLayout : public ArrangedLayout
{
public:
    using ArrangedLayout::ArrangedLayout;

    QSize sizeHint() const override { return QSize(DashboardSectionIntro::kOneRowWidth, heightForWidth(DashboardSectionIntro::kOneRowWidth)); }
    // The minimum width is 0 so that the area may shrink below the one-row width and switch to
    // stacked tiles; the height is the one needed at the present width.
    QSize minimumSize() const override { return QSize(0, heightForWidth(width())); }

private:
    // Before the first layout pass the geometry is empty, so the one-row width stands in for it.
    int width() const { return geometry().width() > 0 ? geometry().width() : DashboardSectionIntro::kOneRowWidth; }

    // Measures and places with the same arithmetic: the height is returned either way, and tiles
    // are moved only when `place` is true. Keep both paths in step, or the reserved height will
    // not match the placed tiles.
    int arrange(const QRect &rect, bool place) const override
    {
        const QList<QLayoutItem *> &tiles = items();
        const int n = int(tiles.size());
        if (n == 0)
            return 0;
        const int spacing = DashboardSectionIntro::kTileSpacing;
        // The limit is inclusive: at 440 the tiles share a row, at 439 they stack.
        if (rect.width() >= DashboardSectionIntro::kOneRowWidth) {
            // The n - 1 gaps come off before dividing: three tiles in 440 give (440 - 20) / 3 =
            // 140 each.
            const double tileWidth = double(rect.width() - (n * spacing - spacing)) / n;
            int rowHeight = 0;
            for (QLayoutItem *item : tiles)
                rowHeight = qMax(rowHeight, item->sizeHint().height());
            if (place) {
                for (int i = 0; i < n; ++i) {
                    // Both edges are rounded from the exact position instead of adding up rounded
                    // widths, so the error does not grow and the last tile ends at the row's edge.
                    // At width 441 with three tiles the spans are 0-140, 150-291 and 301-441.
                    const int left = int(std::lround(i * (tileWidth + spacing)));
                    const int right = int(std::lround(i * (tileWidth + spacing) + tileWidth));
                    tiles[i]->setGeometry(QRect(rect.x() + left, rect.y(), right - left, rowHeight));
                }
            }
            return rowHeight;
        }
        int y = 0;
        for (int i = 0; i < n; ++i) {
            const int height = tiles[i]->sizeHint().height();
            if (place)
                tiles[i]->setGeometry(QRect(rect.x(), rect.y() + y, rect.width(), height));
            // No gap follows the last tile: three tiles 60 high start at 0, 70 and 140 and return
            // 200.
            y += height + (i + 1 < n ? spacing : 0);
        }
        return y;
    }
};

// One metric: icon, count and label on a rounded ground. The child labels hold their own colours
// and need applyLook after construction; the ground is looked up from the scope at each paint.
class MetricTile : public QWidget
{
public:
    MetricTile(const DashboardSectionIntro::Metric &metric, QWidget *parent) : QWidget(parent), m_icon(metric.icon)
    {
        // applyLook of the card finds the tiles by this object name, so the two strings must stay
        // equal.
        setObjectName(QStringLiteral("metricTile"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(2);
        m_iconLabel = new QLabel(this);
        m_count = new QLabel(QString::number(metric.count), this);
        m_count->setObjectName(QStringLiteral("metricCount"));
        QFont countFont = m_count->font();
        countFont.setBold(true);
        countFont.setPointSizeF(countFont.pointSizeF() * 1.6);
        m_count->setFont(countFont);
        m_label = new QLabel(metric.label, this);
        m_label->setObjectName(QStringLiteral("metricLabel"));
        m_label->setWordWrap(true);
        layout->addWidget(m_iconLabel);
        layout->addWidget(m_count);
        layout->addWidget(m_label);
    }

    void applyLook(const DashboardPalette &palette)
    {
        m_iconLabel->setPixmap(tinted(m_icon, 18, palette.accent));
        setTextColour(m_count, palette.textStrong);
        setTextColour(m_label, palette.textMuted);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so that the 1 px border is centred on pixel centres and is not cut
        // off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(path, palette.tile);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }

private:
    QIcon m_icon;
    QLabel *m_iconLabel;
    QLabel *m_count;
    QLabel *m_label;
};
} // namespace

DashboardSectionIntro::DashboardSectionIntro(QString title, QString subtitle, QIcon icon, QList<Metric> metrics,
                                             QString statusLine, bool refreshing, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_metrics(std::move(metrics)), m_refreshing(refreshing)
{
    setObjectName(QStringLiteral("dashboardSectionIntro"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    m_iconLabel = new QLabel(this);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("introTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_title->setFont(titleFont);
    m_refreshButton = new QToolButton(this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The button shows just an icon, so its wording lives in the tooltip and the accessible name.
    // One lambda sets both now and is also handed to LanguageReread::watch.
    const auto readRefresh = [button = m_refreshButton] {
        const QString text = KestrovaCopy::of(button).text(QStringLiteral("intro.refresh"));
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    readRefresh();
    LanguageReread::watch(m_refreshButton, readRefresh);
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    // A click only passes the request on; the busy state changes when the owner calls
    // setRefreshing.
    connect(m_refreshButton, &QToolButton::clicked, this, &DashboardSectionIntro::refreshRequested);
    header->addWidget(m_iconLabel);
    // The stretch gives the title the spare width and keeps the button at the far end of the row.
    header->addWidget(m_title, 1);
    header->addWidget(m_refreshButton);
    column->addLayout(header);

    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("introSubtitle"));
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("metricTiles"));
    new MetricTileLayout(m_tiles);
    column->addWidget(m_tiles);

    auto *statusRow = new QHBoxLayout();
    statusRow->setSpacing(6);
    m_statusIcon = new QLabel(this);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_status = new QLabel(statusLine, this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setWordWrap(true);
    QFont smallFont = m_status->font();
    smallFont.setPointSizeF(smallFont.pointSizeF() * 0.85);
    m_status->setFont(smallFont);
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    column->addLayout(statusRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("refreshProgress"));
    // An empty range of 0 to 0 puts a QProgressBar into its busy state, with no percentage to
    // report.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    column->addWidget(m_progress);

    // These calls come last because the first two run applyLook, which touches nearly every child
    // created above. followScope then connects to a scope if the parent already sits in one.
    rebuildTiles();
    setRefreshing(refreshing);
    followScope();
}

void DashboardSectionIntro::setMetrics(QList<Metric> metrics)
{
    m_metrics = std::move(metrics);
    rebuildTiles();
}

void DashboardSectionIntro::setStatusLine(const QString &statusLine)
{
    m_status->setText(statusLine);
}

void DashboardSectionIntro::setRefreshing(bool refreshing)
{
    // Set before applyLook, which picks the status icon from this flag.
    m_refreshing = refreshing;
    m_refreshButton->setEnabled(!refreshing);
    m_progress->setVisible(refreshing);
    applyLook();
}

void DashboardSectionIntro::rebuildTiles()
{
    QLayout *layout = m_tiles->layout();
    // takeAt hands over the item but does not delete its widget, so both are deleted here, the
    // widget first because it is reached through the item.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Metric &metric : std::as_const(m_metrics))
        layout->addWidget(new MetricTile(metric, m_tiles));
    // Hidden when there are no metrics, so the column leaves neither room nor spacing for an empty
    // area.
    m_tiles->setVisible(!m_metrics.isEmpty());
    // New tiles have no icon pixmap or text colours until this runs.
    applyLook();
}

bool DashboardSectionIntro::event(QEvent *event)
{
    // ParentChange reaches only the widget that is itself moved. Show covers the case where an
    // ancestor was put into another scope while this card was hidden.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return QWidget::event(event);
}

void DashboardSectionIntro::followScope()
{
    // follow only moves the connection, so a changed scope also needs one restyle right away.
    if (DashboardViewScope::follow(this, m_scope, [this] { applyLook(); }))
        applyLook();
}

// Safe to repeat: each call sets every colour again from the current palette and adds nothing up.
// It runs after a change of scope, mode, metrics or busy state.
void DashboardSectionIntro::applyLook()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    m_iconLabel->setPixmap(tinted(m_icon, kIconSize, palette.accent));
    setTextColour(m_title, palette.textStrong);
    setTextColour(m_subtitle, palette.text);
    setTextColour(m_status, palette.textMuted);
    const QStyle::StandardPixmap statusIcon = m_refreshing ? QStyle::SP_BrowserReload : QStyle::SP_MessageBoxInformation;
    m_statusIcon->setPixmap(tinted(style()->standardIcon(statusIcon), 14, palette.textMuted));

    QColor tonal = palette.accent;
    tonal.setAlphaF(palette.isClassic() ? 0.12f : 0.2f);
    // HexArgb writes the alpha into the style sheet colour; the default name() would drop it and
    // make the tonal ground opaque.
    m_refreshButton->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; padding: 6px; }"
                       "QToolButton:disabled { background: transparent; }")
            .arg(tonal.name(QColor::HexArgb)));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                             "QProgressBar::chunk { background: %1; }")
                                  .arg(palette.accent.name(QColor::HexArgb)));
    const auto tiles = m_tiles->findChildren<QWidget *>(QStringLiteral("metricTile"), Qt::FindDirectChildrenOnly);
    // MetricTile has no Q_OBJECT macro, so it is looked up as a QWidget by name. The cast holds as
    // long as rebuildTiles puts nothing but MetricTile under that name.
    for (QWidget *tile : tiles)
        static_cast<MetricTile *>(tile)->applyLook(palette);
    update();
}

// Paints just the card behind the children: a diagonal gradient from top left to bottom right,
// then the border along the same path.
void DashboardSectionIntro::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, palette.cardGradientStart);
    gradient.setColorAt(1, palette.cardGradientEnd);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(path);
}

#include "moc_dashboard_section_intro.cpp"
