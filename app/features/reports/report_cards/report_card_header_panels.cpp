/*
 * Builds the header card of the report card screen and the small widgets it consists of: an
 * avatar, pills for short facts and grids of figure tiles. HeaderSummaryCard reads the learner's
 * map and the result rows once in its constructor, turns them into texts and hands these to the
 * tiles; later events change layout, colours and visibility. Two parts react to width
 * independently: the metric grid reflows its tiles into one to four columns, and the card moves
 * its pills beside or below the name. Colours are set through callbacks that receive a palette, so
 * each widget must have created its labels before it registers one.
 */
#include "features/reports/report_cards/report_card_header_panels.h"

#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "features/rewards/ledger/overall_rank.h"
#include "features/reports/report_cards/report_card_labels.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_portrait.h"
#include "data/models/student_result_metrics.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "core/utils/json_read.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QColor kTileIconBlue = QColor::fromRgba(DashboardColour::reportAccent);

QString rowText(const QVariantMap &map, const char *key)
{
    // Trimming makes a value of nothing but blanks count as empty, which lets firstText() move on
    // to the next key.
    return textOf(map.value(QLatin1String(key))).trimmed();
}

QString firstText(const QVariantMap &map, std::initializer_list<const char *> keys, const QString &fallback)
{
    // The order of the keys is their priority. For {"online_level", "level"} the second is read
    // just when the first gives no text, and the fallback when neither does.
    for (const char *key : keys) {
        const QString text = rowText(map, key);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

QLabel *headerLabel(const QString &text, QWidget *parent, const char *objectName, bool bold = false, int pixelSize = 0)
{
    QLabel *label = reportPlainLabel(text, parent, objectName, bold);
    // A size of 0 leaves the font that reportPlainLabel() gave the label.
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QString colourText(const QColor &colour)
{
    // The form with alpha is needed because translucent colours would otherwise turn opaque in the
    // style sheets: half-transparent white becomes "#80ffffff".
    return colour.name(QColor::HexArgb);
}
} // namespace

std::optional<QString> abbreviationTooltipMessage(const QString &value)
{
    // Explains the abbreviations that occur in the value, in fixed order whatever their order in
    // the text: "T: 90 C: 120" gives "C = Current" and then "T = Tested". A value with none of
    // them gives no result, so the tile gets no tooltip.
    QStringList lines;
    if (value.contains(QLatin1String("C:")))
        lines << QStringLiteral("C = Current");
    if (value.contains(QLatin1String("T:")))
        lines << QStringLiteral("T = Tested");
    if (value.contains(QLatin1String("P:")))
        lines << QStringLiteral("P = Previous");
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

StudentAvatarBadge::StudentAvatarBadge(const QString &name, const QString &imagePath, QWidget *parent)
    : QWidget(parent), m_initials(initialsFrom(name))
{
    setObjectName(QStringLiteral("studentAvatarBadge"));
    setFixedSize(kSize, kSize);
    // Only the app's own pictures: decodeAsset reads built-in assets and nothing from the network.
    if (!imagePath.isEmpty()) {
        // Decoding at twice the badge's size keeps detail for high-density screens. A picture that
        // cannot be decoded leaves m_picture null, and the initials are painted instead.
        const QImage image = StoreAssetImage::decodeAsset(imagePath, 2 * kSize);
        if (!image.isNull())
            m_picture = QPixmap::fromImage(image);
    }
}

QString StudentAvatarBadge::initialsFrom(const QString &name)
{
    // Splitting on runs of whitespace keeps double blanks from producing empty parts. "red  blue
    // green" gives "RB", as just the first two words count; a single word gives one letter and a
    // blank name "S".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("S");
    QString initials = parts.first().left(1);
    if (parts.size() > 1)
        initials += parts.at(1).left(1);
    return initials.toUpper();
}

void StudentAvatarBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    // Painted from back to front: a gradient ring over the full badge, a smaller disc in the
    // window colour, then the picture or the initials.
    QLinearGradient ring(0, 0, kSize, kSize);
    ring.setColorAt(0, colours.color(QPalette::Highlight).lighter(150));
    ring.setColorAt(1, colours.color(QPalette::Link).lighter(150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawEllipse(QRectF(0, 0, kSize, kSize));
    // The disc leaves 3 pixels of ring and the inner circle another 2 pixels of gap. The numbers
    // add up to 64 (3 + 58 + 3 and 5 + 54 + 5), so they have to change together with kSize.
    const QRectF disc(3, 3, 58, 58);
    painter.setBrush(colours.color(QPalette::Window));
    painter.drawEllipse(disc);
    const QRectF inner(5, 5, 54, 54);
    if (!m_picture.isNull()) {
        // The clip cuts the square picture to the inner circle; returning straight after it keeps
        // the initials from being drawn on top.
        QPainterPath clip;
        clip.addEllipse(inner);
        painter.setClipPath(clip);
        painter.drawPixmap(inner, m_picture, QRectF(m_picture.rect()));
        return;
    }
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawEllipse(inner);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(inner, Qt::AlignCenter, m_initials);
}

MetaPill::MetaPill(const QString &label, const QString &value, QWidget *parent) : QLabel(parent)
{
    // The text is passed as a function and not as a finished string, so label and value can be
    // looked up again. Both are captured by copy, since the parameters are gone by then.
    LanguageReread::text(this, [this, label, value] {
        return reportText(this, label) + QStringLiteral(": ") + reportText(this, value);
    });
    setObjectName(QStringLiteral("reportMetaPill"));
    setTextFormat(Qt::PlainText);
    followReportLook(this, [this](const DashboardPalette &palette) {
        setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                                     " padding: 3px 10px; }")
                          .arg(colourText(reportSoftSurface(palette)),
                               colourText(palette.isClassic() ? palette.text : QColor(Qt::white)),
                               colourText(reportPanelBorderColor(palette))));
    });
}

KpiTile::KpiTile(const QString &label, const QString &value, const QString &iconName, std::optional<QString> subLine,
                 QWidget *parent)
    : QFrame(parent), m_label(label), m_value(value)
{
    setObjectName(QStringLiteral("reportKpiTile"));
    setMinimumWidth(kMinimumWidth);
    // Ignoring the size hint makes tiles with long and short texts share the grid's width equally;
    // the minimum width set above still holds.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *glyph = new ReportGlyph(iconName, 20, this);
    glyph->setColor(kTileIconBlue);
    column->addWidget(glyph);
    auto *labelText = reportSays(headerLabel(label, this, "kpiLabel", false), label);
    // The caption is a tenth smaller than the normal font, 9 points for 10. The sub line reuses
    // this font so that both secondary texts match.
    QFont small = labelText->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    labelText->setFont(small);
    column->addWidget(labelText);
    m_valueLabel = new ClampedLabel(value, 2, this);
    m_valueLabel->setObjectName(QStringLiteral("kpiValue"));
    QFont bold = m_valueLabel->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    m_valueLabel->setFont(bold);
    column->addWidget(m_valueLabel);
    // Stays null for a tile without a sub line; the look callback captures the pointer and tests
    // it.
    QLabel *sub = nullptr;
    if (subLine) {
        sub = headerLabel(*subLine, this, "kpiSubLine");
        sub->setFont(small);
        column->addWidget(sub);
    }
    // Keeps the content at the top when a taller neighbour stretches the row.
    column->addStretch(1);
    // Looks at the main value and not at the sub line, which spells its words out in full.
    if (const std::optional<QString> tip = abbreviationTooltipMessage(value))
        setToolTip(*tip);
    followReportLook(this, [this, labelText, sub](const DashboardPalette &palette) {
        const QString secondary = colourText(reportSecondaryTextColor(palette));
        labelText->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
        if (sub)
            sub->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
        m_valueLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(colourText(palette.isClassic() ? palette.text : QColor(Qt::white))));
        // The selector by object name confines background and border to the frame; without it the
        // labels inside would each get a border too.
        setStyleSheet(QStringLiteral("#reportKpiTile { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(colourText(reportSoftSurface(palette)), colourText(reportPanelBorderColor(palette))));
    });
}

ReportMetricGrid::ReportMetricGrid(const QList<QWidget *> &tiles, QWidget *parent) : QWidget(parent), m_tiles(tiles)
{
    setObjectName(QStringLiteral("reportMetricGrid"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    // The tiles arrive without a parent, so this is where the grid takes ownership of them.
    for (QWidget *tile : std::as_const(m_tiles))
        tile->setParent(this);
    place(columnsFor(width(), textScaleFactor(this)));
}

int ReportMetricGrid::columnsFor(int width, double textScale)
{
    // Each column needs 240 scaled pixels plus a gap, except that the last has no gap after it,
    // which is why one gap is added to the width as well. With a gap of 12 and a scale of 1, four
    // columns fit from 996 pixels: (996 + 12) / 252 = 4. At a scale of 1.5 the same width gives
    // 1008 / 372, so 2. The clamp keeps one column on very narrow widths.
    const double cell = 240.0 * textScale + kGap;
    const int columns = int(std::floor((width + kGap) / cell));
    return std::clamp(columns, 1, 4);
}

int ReportMetricGrid::rowCount() const
{
    // Rounds up, so a part-filled last row counts: 8 tiles in 3 columns give (8 + 2) / 3 = 3 rows.
    return m_tiles.isEmpty() ? 0 : int((m_tiles.size() + m_columns - 1) / m_columns);
}

int ReportMetricGrid::emptyCellCount() const
{
    return int(m_fillers.size());
}

void ReportMetricGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(columnsFor(width(), textScaleFactor(this)));
}

void ReportMetricGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Worked out again on showing because the text scale also decides the column count and may
    // have changed without a resize.
    place(columnsFor(width(), textScaleFactor(this)));
}

void ReportMetricGrid::place(int columns)
{
    // Most resizes keep the column count, and leaving here avoids rebuilding the layout for each
    // of them.
    if (columns == m_columns)
        return;
    for (QWidget *tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // Fillers depend on the column count, so they are deleted and made anew, while the tiles above
    // are just taken out of the layout and reused.
    qDeleteAll(m_fillers);
    m_fillers.clear();
    // QGridLayout remembers the stretch of columns that are no longer used. Going from 4 columns
    // to 2 without this reset would leave half the width to two empty ones. The bound matches the
    // maximum in columnsFor().
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 0);
    m_columns = columns;
    // Fills row by row: with 3 columns, tile 5 lands in row 1, column 2.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles.at(i), i / columns, i % columns);
    // An incomplete last row is filled up with empty widgets: 8 tiles in 3 columns use 2 cells of
    // the last row, so one filler goes to row 2, column 2. With 1, 2 or 4 columns 8 tiles leave no
    // gap.
    const int used = int(m_tiles.size() % columns);
    if (used != 0) {
        for (int c = used; c < columns; ++c) {
            auto *filler = new QWidget(this);
            filler->setObjectName(QStringLiteral("reportMetricGridFiller"));
            // The same policy as the tiles, so that a filler does not ask for a width of its own.
            filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_fillers << filler;
            m_grid->addWidget(filler, int(m_tiles.size() / columns), c);
        }
    }
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}

QString HeaderSummaryCard::latestSessionDate(const QList<QVariantMap> &rows)
{
    std::optional<QDateTime> latest;
    for (const QVariantMap &row : rows) {
        // "date" is read when "date_taken" is empty, not when it merely fails to parse. Rows
        // without a valid date are passed over, so the result does not depend on the order of the
        // rows; if none has one, the text is "--".
        QString text = rowText(row, "date_taken");
        if (text.isEmpty())
            text = rowText(row, "date");
        const QDateTime when = StudentResultMetrics::parseDateTime(text);
        if (when.isValid() && (!latest || when > *latest))
            latest = when;
    }
    return latest ? latest->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("--");
}

HeaderSummaryCard::HeaderSummaryCard(const QVariantMap &learner, const QList<QVariantMap> &sortedRows,
                                     const StudentGameSummary &xp, bool xpReady, bool overview, bool gamesOpen,
                                     std::function<void(bool)> onGamesOpenChanged, QWidget *parent)
    : PanelCard(nullptr, parent)
{
    setObjectName(QStringLiteral("reportHeaderCard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    const QString name = firstText(learner, {"name", "student_name"}, QStringLiteral("-"));
    const QString avatar = rowText(learner, "avatar");
    auto *top = new QHBoxLayout();
    top->setSpacing(14);
    m_avatar = new StudentAvatarBadge(
        name, resolveStudentAvatarAsset(avatar.isEmpty() ? std::nullopt : std::optional(avatar)), this);
    top->addWidget(m_avatar, 0, Qt::AlignTop);
    m_nameColumn = new QVBoxLayout();
    m_name = headerLabel(name, this, "reportHeaderName", true, 22);
    m_nameColumn->addWidget(m_name);
    top->addLayout(m_nameColumn, 1);
    m_column->addLayout(top);

    // The pills sit in a widget of their own so that arrange() can move them between the two
    // layouts as one piece.
    m_pills = new QWidget(this);
    m_pills->setObjectName(QStringLiteral("reportHeaderPills"));
    auto *pillRow = new QHBoxLayout(m_pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(8);
    pillRow->addWidget(new MetaPill(QStringLiteral("Level"), firstText(learner, {"online_level", "level"}, QStringLiteral("--")), m_pills));
    pillRow->addWidget(new MetaPill(QStringLiteral("Language"),
                                    firstText(learner, {"online_language", "learning_language"}, QStringLiteral("--")), m_pills));
    pillRow->addWidget(new MetaPill(QStringLiteral("Student ID"), firstText(learner, {"slug", "id"}, QStringLiteral("--")), m_pills));
    pillRow->addStretch(1);
    m_column->addWidget(m_pills);

    // The figures and the games section are created for the overview alone; otherwise
    // m_gamesToggle is never made, which is why applyLook() tests it.
    if (overview) {
        const StudentResultMetrics metrics(sortedRows, rowText(learner, "slug"), learner);
        // The two reading figures show previous and tested values under the current one; the other
        // metrics show the previous value.
        const auto readingLine = [](const StudentMetric &metric) {
            return QStringLiteral("Previous %1 \u00B7 Tested %2").arg(metric.previousDisplay(), metric.testedDisplay());
        };
        const auto previousLine = [](const StudentMetric &metric) {
            return QStringLiteral("Previous %1").arg(metric.previousDisplay());
        };
        m_keyFigures = new ReportMetricGrid(
            {new KpiTile(QStringLiteral("Completed Sessions"), QString::number(metrics.completedSessions()),
                         QStringLiteral("media-playback-start")),
             new KpiTile(QStringLiteral("Total Results"), QString::number(sortedRows.size()), QStringLiteral("view-list-details")),
             new KpiTile(QStringLiteral("Latest Session"), latestSessionDate(sortedRows), QStringLiteral("appointment-soon")),
             new KpiTile(QStringLiteral("Reading WPM"), metrics.reading().currentDisplay(), QStringLiteral("speedometer"),
                         readingLine(metrics.reading())),
             new KpiTile(QStringLiteral("Perceptual reading LPM"), metrics.perceptReading().currentDisplay(),
                         QStringLiteral("accessories-text-editor"), readingLine(metrics.perceptReading())),
             new KpiTile(QStringLiteral("Comprehension"), metrics.comprehension().currentDisplay(), QStringLiteral("help-about"),
                         previousLine(metrics.comprehension())),
             new KpiTile(QStringLiteral("Spelling"), metrics.spelling().currentDisplay(), QStringLiteral("tools-check-spelling"),
                         previousLine(metrics.spelling())),
             new KpiTile(QStringLiteral("Perceptual spelling"), metrics.perceptualSpelling().currentDisplay(),
                         QStringLiteral("weather-storm"), previousLine(metrics.perceptualSpelling()))},
            this);
        m_keyFigures->setObjectName(QStringLiteral("reportKeyFigures"));
        m_column->addWidget(m_keyFigures);

        m_gamesToggle = new QToolButton(this);
        m_gamesToggle->setObjectName(QStringLiteral("reportGamesToggle"));
        reportSays(m_gamesToggle, QStringLiteral("Games and rewards"));
        m_gamesToggle->setCheckable(true);
        m_gamesToggle->setChecked(gamesOpen);
        m_gamesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_gamesToggle->setArrowType(gamesOpen ? Qt::DownArrow : Qt::RightArrow);
        m_gamesToggle->setAutoRaise(true);
        QFont bold = m_gamesToggle->font();
        bold.setBold(true);
        m_gamesToggle->setFont(bold);
        m_column->addWidget(m_gamesToggle, 0, Qt::AlignLeft);
        // Until the game summary is ready each figure shows "--", so the zeros of an unfilled
        // summary are not mistaken for real results.
        const auto figure = [xpReady](const QString &text) { return xpReady ? text : QStringLiteral("--"); };
        m_gameFigures = new ReportMetricGrid(
            {new KpiTile(QStringLiteral("Overall Rank"), figure(OverallRank::fromXp(xp.totalXp).label()),
                         QStringLiteral("emblem-favorite")),
             new KpiTile(QStringLiteral("Games Played"), figure(QString::number(xp.gamesPlayed)), QStringLiteral("input-gaming")),
             new KpiTile(QStringLiteral("Memory Level"), figure(QStringLiteral("%1/20").arg(xp.memoryLevel)),
                         QStringLiteral("applications-games")),
             new KpiTile(QStringLiteral("Memory Levels Completed"), figure(QString::number(xp.memoryLevelsCompleted)),
                         QStringLiteral("emblem-ok")),
             new KpiTile(QStringLiteral("Game Win Streak"), figure(QString::number(xp.gameStreak)), QStringLiteral("weather-clear")),
             new KpiTile(QStringLiteral("Lesson XP"), figure(QString::number(xp.lessonXp)), QStringLiteral("starred")),
             new KpiTile(QStringLiteral("Game XP"), figure(QString::number(xp.gameXp)), QStringLiteral("input-gaming")),
             new KpiTile(QStringLiteral("Total XP"), figure(QString::number(xp.totalXp)), QStringLiteral("starred"))},
            this);
        m_gameFigures->setObjectName(QStringLiteral("reportGameFigures"));
        // Visibility, arrow and checked state all start from the same flag, so they agree before
        // the first click.
        m_gameFigures->setVisible(gamesOpen);
        m_column->addWidget(m_gameFigures);
        // Connected after setChecked(), so restoring the open state does not report a change back
        // to the owner.
        connect(m_gamesToggle, &QToolButton::toggled, this, [this, onGamesOpenChanged](bool open) {
            m_gamesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_gameFigures->setVisible(open);
            // The callback is optional, and calling an empty std::function would throw.
            if (onGamesOpenChanged)
                onGamesOpenChanged(open);
        });
    }
    arrange();
    // Registered last, when the widgets that applyLook() touches exist.
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

QString HeaderSummaryCard::name() const
{
    return m_name->text();
}

bool HeaderSummaryCard::event(QEvent *event)
{
    // A new parent can mean a different window, whose width decides the arrangement, so it is
    // handled like a resize.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        arrange();
    return PanelCard::event(event);
}

void HeaderSummaryCard::arrange()
{
    // An event can arrive before the constructor has created the pills.
    if (!m_pills)
        return;
    // Measures the whole window and not the card, so moving the pills cannot change the value that
    // the decision rests on.
    const bool under = window()->width() >= kPillsUnderNameWidth;
    // The flag makes the first call place the pills even when the result equals the initial value
    // of m_pillsUnderName; later calls act just when the threshold is crossed.
    if (m_arranged && under == m_pillsUnderName)
        return;
    m_arranged = true;
    m_pillsUnderName = under;
    // One of the two layouts holds the pills; removing them from the other does nothing, so there
    // is no need to know which.
    m_nameColumn->removeWidget(m_pills);
    m_column->removeWidget(m_pills);
    // In a narrow window the pills get a full-width row at index 1, between the avatar row and the
    // figures.
    if (under)
        m_nameColumn->addWidget(m_pills);
    else
        m_column->insertWidget(1, m_pills);
}

void HeaderSummaryCard::applyLook(const DashboardPalette &palette)
{
    // The base class styles the panel first; the toggle is a child with a colour of its own.
    PanelCard::applyLook(palette);
    if (m_gamesToggle)
        m_gamesToggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                                         .arg(colourText(palette.isClassic() ? palette.text : QColor(Qt::white))));
}

#include "moc_report_card_header_panels.cpp"
