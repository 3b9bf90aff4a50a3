/*
 * Builds the cards, badges, chips and filter pills of the report screens and keeps their colours
 * and wording current. Colours come through followReportLook, which ties a restyle function to a
 * widget: it runs at once and again when the widget's dashboard scope calls for it. Wording goes
 * through the reportSays and reportCopy helpers, which register a function that reads the text
 * instead of setting a fixed string. Because the first restyle runs inside the constructor,
 * widgets create the parts that their look touches before they register it.
 */
#include "features/reports/report_cards/report_card_panels.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/program_icon.h"

#include "kit/shared/dashboard/action_wrap_layout.h"
#include "features/reports/report_cards/report_card_labels.h"
#include "features/reports/report_cards/report_card_rows.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QEvent>
#include <QHash>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr qreal kFadedOpacity = 0.45;
// Both limits are window widths, not card widths. Below 480 the navigation chips give way to the
// drop-down; from 700 the lesson history button may sit beside the title.
constexpr int kChipWidth = 480;
constexpr int kHistoryBesideWidth = 700;
const QColor kColourfulPanel = QColor::fromRgba(DashboardColour::colourfulPanel);
const QColor kColourfulChip = QColor::fromRgba(DashboardColour::colourfulChip);
const QColor kPaleTone = QColor::fromRgba(DashboardColour::slate300);
const QColor kLightBlue = QColor::fromRgba(DashboardColour::reportAccent);

QString rgba(const QColor &colour)
{
    // Style sheet notation with the alpha as a fraction of three decimals: white at alpha 0.14
    // becomes "rgba(255, 255, 255, 0.140)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // Scales the alpha the colour already has, so a badge fill at 0.18 passed with 0.72 gives a
    // border at about 0.13.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor blend(const QColor &from, const QColor &to, qreal t)
{
    // Linear per channel, alpha included: t = 0 gives `from`, t = 1 gives `to`, and alpha 0.14
    // towards 1.0 at t = 0.5 gives 0.57. Keep t between 0 and 1, the range in which the channels
    // stay valid.
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// Restyles its widget from the nearest dashboard scope.
class ReportLookHook : public QObject
{
public:
    // The hook is a child of the widget it watches, so it is deleted with it and m_widget needs no
    // guard. The restyle function runs here for the first time, before the constructor returns.
    ReportLookHook(QWidget *widget, std::function<void(const DashboardPalette &)> restyle)
        : QObject(widget), m_widget(widget), m_restyle(std::move(restyle))
    {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // These are the moments at which the widget may find itself under another scope. m_scope
        // remembers the scope between calls, and a true result from follow restyles at once. The
        // event is not consumed, so the widget still handles it.
        if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish
                                    || event->type() == QEvent::Show)) {
            if (DashboardViewScope::follow(m_widget, m_scope, [this] { apply(); }))
                apply();
        }
        return false;
    }

private:
    void apply() { m_restyle(DashboardViewScope::paletteOf(m_widget)); }

    QWidget *m_widget;
    std::function<void(const DashboardPalette &)> m_restyle;
    // A QPointer, because the scope is not owned here and becomes null by itself if the scope is
    // deleted first.
    QPointer<DashboardViewScope> m_scope;
};
} // namespace

QString resultTypeIconName(const QString &type)
{
    switch (iconForType(type)) {
    case ResultTypeIcon::eye:
        return QStringLiteral("view-visible");
    case ResultTypeIcon::pen:
        return QStringLiteral("draw-freehand");
    case ResultTypeIcon::book:
        return QStringLiteral("accessories-dictionary");
    case ResultTypeIcon::spellCheck:
        return QStringLiteral("tools-check-spelling");
    case ResultTypeIcon::quiz:
        return QStringLiteral("help-about");
    case ResultTypeIcon::school:
        // Leaves the switch for the shared return below. With no default label, a compiler can
        // warn when a new icon type is added without a name here.
        break;
    }
    return QStringLiteral("applications-education");
}

QColor reportPanelColor(const DashboardPalette &palette)
{
    return palette.isClassic() ? palette.surface : kColourfulPanel;
}

void followReportLook(QWidget *widget, std::function<void(const DashboardPalette &)> restyle)
{
    // Not a leak: the widget owns the hook. Call this last in a constructor, since restyle runs
    // before it returns and must find the members it uses already set.
    new ReportLookHook(widget, std::move(restyle));
}

ReportGlyph::ReportGlyph(const QString &iconName, int size, QWidget *parent)
    : QLabel(parent), m_iconName(iconName), m_size(size), m_color(Qt::white)
{
    setFixedSize(size, size);
    redraw();
}

void ReportGlyph::setColor(const QColor &color)
{
    m_color = color;
    redraw();
}

void ReportGlyph::setIconName(const QString &iconName)
{
    m_iconName = iconName;
    redraw();
}

void ReportGlyph::redraw()
{
    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels so that it stays sharp: size 20 at ratio 2 makes a 40 by 40 pixmap.
    // Once the ratio is set on the pixmap, the painter below works in the logical 20 by 20
    // coordinates.
    QPixmap pixmap(QSize(m_size, m_size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon icon = programIcon(m_iconName);
    // Without an icon a filled dot stands in, inset by a fifth on each side: at size 20 it is 12
    // across and starts at 4.
    if (icon.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(0, 0, m_size, m_size).adjusted(m_size * 0.2, m_size * 0.2, -m_size * 0.2, -m_size * 0.2));
    } else {
        painter.drawPixmap(0, 0, icon.pixmap(QSize(m_size, m_size), ratio));
        // SourceIn keeps the alpha of what is already drawn and replaces its colour, so the fill
        // tints the icon's shape and leaves the transparent surroundings alone.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, m_size, m_size), m_color);
    }
    painter.end();
    setPixmap(pixmap);
}

PanelCard::PanelCard(QWidget *child, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportPanelCard"));
    // Room below for the shadow.
    setContentsMargins(kMargin, kMargin, kMargin, kMargin + 3);
    // Subclasses here pass no child and put their own layout on the card. A widget can hold one
    // layout, so creating one regardless would block theirs.
    if (child) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(child);
    }
    // This first runs before a subclass constructor body, when the subclass's own parts do not
    // exist yet; ReportLoadStatus and NavigationCard register a second time at the end of theirs.
    // update() is needed because the fill and border are drawn in paintEvent, not by the style
    // sheet.
    followReportLook(this, [this](const DashboardPalette &palette) {
        m_fill = reportPanelColor(palette);
        m_border = reportPanelBorderColor(palette);
        applyLook(palette);
        update();
    });
}

void PanelCard::applyLook(const DashboardPalette &palette)
{
    // Set on the card, the rule reaches the labels inside it. A label with its own style sheet
    // colour, such as a section title, keeps that one.
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(rgba(palette.isClassic() ? palette.text : QColor(Qt::white))));
}

void PanelCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves one pixel for the outline at the top and sides and four below for the shadow. On a
    // card 100 high the panel ends at 96, and the lowest shadow outline, shifted by 3, at 99.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -4);
    // A soft shadow: a few widening, fading outlines below the panel.
    for (int i = 1; i <= 3; ++i) {
        QPainterPath shade;
        shade.addRoundedRect(box.translated(0, i).adjusted(-0.5 * i, 0, 0.5 * i, 0), kRadius, kRadius);
        painter.fillPath(shade, QColor::fromRgba(DashboardColour::cardShade));
    }
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, m_fill);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(path);
}

SectionTitle::SectionTitle(const QString &text, const QString &iconName, QWidget *parent) : QFrame(parent)
{
    build(text, new ReportGlyph(iconName, 20, this), nullptr);
}

SectionTitle::SectionTitle(const QString &text, const QIcon &icon, QWidget *parent) : QFrame(parent)
{
    auto *picture = new QLabel(this);
    if (!icon.isNull())
        picture->setPixmap(icon.pixmap(20, 20));
    build(text, nullptr, picture);
}

// Callers pass either a glyph or a picture and null for the other. The glyph is recoloured with
// the look; the picture keeps the colours of its icon. The text serves as the English wording to
// look up as well as the first text shown.
void SectionTitle::build(const QString &text, ReportGlyph *glyph, QLabel *picture)
{
    setObjectName(QStringLiteral("reportSectionTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 4);
    row->addWidget(glyph ? glyph : picture);
    auto *label = reportSays(reportPlainLabel(text, this, "reportSectionTitleText", true), text);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    row->addWidget(label, 1);
    followReportLook(this, [glyph, label](const DashboardPalette &palette) {
        const QColor main = palette.isClassic() ? palette.text : QColor(Qt::white);
        if (glyph)
            glyph->setColor(main);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(main)));
    });
}

EmptyPanel::EmptyPanel(const QString &message, QWidget *parent) : PanelCard(nullptr, parent)
{
    setObjectName(QStringLiteral("reportEmptyPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new ReportGlyph(QStringLiteral("mail-folder-inbox"), 22, this);
    row->addWidget(glyph);
    m_message = reportSays(reportPlainLabel(message, this, "reportEmptyText"), message);
    row->addWidget(m_message, 1);
    // Registered on the glyph, separately from the card's own hook, because the glyph takes the
    // softer secondary colour while the message follows the card's label rule.
    followReportLook(glyph, [glyph](const DashboardPalette &palette) { glyph->setColor(reportSecondaryTextColor(palette)); });
}

QString EmptyPanel::message() const
{
    // The text as the label shows it, which can be a translation of the message given to the
    // constructor.
    return m_message->text();
}

const QColor ReportLoadStatus::kProblemColor(0xF57C00);

// Loading takes precedence in the wording, but a failed update still decides the icon. With both
// set, the card says it is checking, shows the offline icon in the problem colour and offers no
// Retry.
ReportLoadStatus::ReportLoadStatus(bool loading, bool updateFailed, std::function<void()> refresh, QWidget *parent)
    : PanelCard(nullptr, parent), m_problemIcon(updateFailed)
{
    setObjectName(QStringLiteral("reportLoadStatus"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QString text = QStringLiteral("Reports are ready. You can refresh for the latest results.");
    QString icon = QStringLiteral("emblem-ok");
    if (loading) {
        text = QStringLiteral("Checking for updates. Saved results stay available.");
        icon = updateFailed ? QStringLiteral("network-offline") : QStringLiteral("view-refresh");
    } else if (updateFailed) {
        text = QStringLiteral("Some updates are unavailable. You can still use saved reports.");
        icon = QStringLiteral("network-offline");
    }
    m_glyph = new ReportGlyph(icon, 22, this);
    m_glyph->setObjectName(QStringLiteral("reportLoadStatusIcon"));
    row->addWidget(m_glyph);
    m_text = reportSays(reportPlainLabel(text, this, "reportLoadStatusText"), text);
    row->addWidget(m_text, 1);
    if (!loading && updateFailed) {
        m_retry = new QPushButton(this);
        reportSays(m_retry, QStringLiteral("Retry"));
        m_retry->setObjectName(QStringLiteral("reportLoadRetry"));
        m_retry->setFlat(true);
        // Without a refresh function the button is still shown, but disabled.
        m_retry->setEnabled(bool(refresh));
        connect(m_retry, &QPushButton::clicked, this, [refresh]() {
            if (refresh)
                refresh();
        });
        row->addWidget(m_retry);
    }
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

void ReportLoadStatus::applyLook(const DashboardPalette &palette)
{
    PanelCard::applyLook(palette);
    // The base styling above does not depend on the parts of this card. The glyph and the button
    // are checked because a look may be applied before the glyph exists, and the button is made
    // only for a failed update that is not loading.
    if (!m_glyph)
        return;
    m_glyph->setColor(m_problemIcon ? kProblemColor : (palette.isClassic() ? palette.text : QColor(Qt::white)));
    if (m_retry)
        m_retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 10px; }")
                                   .arg(rgba(reportActionTextColor(palette))));
}

QString ReportLoadStatus::text() const
{
    return m_text->text();
}

const QColor NavigationCard::kSelectedChip = QColor::fromRgba(DashboardColour::selectedNavigationChip);

namespace {
struct NavigationEntry
{
    const char *key;
    const char *label;
    const char *icon;
};

// The order here is the order of the chips and of the drop-down items. The key is what onChange
// receives and what segmentButton searches by; the label is the English wording that gets
// translated.
const NavigationEntry kNavigationEntries[] = {
    {"dashboard", "Overview", "view-grid"},
    {"shared", "Reading Reports", "folder-publicshare"},
    {"evaluations", "Assessments", "x-office-document"},
    {"sessions", "Lesson History", "media-playback-start"},
    {"results", "Results", "view-list-details"},
};
} // namespace

// Builds both forms of the navigation, chips and drop-down, and leaves it to arrange() to show one
// of them. lessonHistoryButton may be null; otherwise adding it to the layout makes it a child of
// this card.
NavigationCard::NavigationCard(const QString &segmentKey, std::function<void(const QString &)> onChange, bool filtered,
                               QWidget *lessonHistoryButton, QWidget *parent)
    : PanelCard(nullptr, parent), m_segmentKey(segmentKey), m_history(lessonHistoryButton)
{
    setObjectName(QStringLiteral("reportNavigationCard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_titleRow = new QHBoxLayout();
    m_titleRow->addWidget(reportSays(reportPlainLabel(QString(), this, "reportNavigationTitle", true),
                                     QStringLiteral("Explore this report")),
                          1);
    m_column->addLayout(m_titleRow);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("reportNavigationChips"));
    auto *chipRow = new ActionWrapLayout(m_chips, false);
    m_dropDown = new QComboBox(this);
    m_dropDown->setObjectName(QStringLiteral("reportNavigationDropDown"));
    for (const NavigationEntry &entry : kNavigationEntries) {
        const QString key = QLatin1String(entry.key);
        auto *chip = new QPushButton(programIcon(QLatin1String(entry.icon)), QString(), m_chips);
        reportSays(chip, QLatin1String(entry.label));
        chip->setObjectName(QStringLiteral("segment_") + key);
        // Fixed at construction from segmentKey. A click reports its key through onChange and does
        // not move the mark, so showing another segment as selected takes a new card.
        chip->setProperty("selected", key == segmentKey);
        connect(chip, &QPushButton::clicked, this, [onChange, key]() {
            if (onChange)
                onChange(key);
        });
        chipRow->addWidget(chip);
        m_dropDown->addItem(programIcon(QLatin1String(entry.icon)), QLatin1String(entry.label), key);
    }
    // An unknown key gives index -1, which leaves the drop-down without a selection, just as no
    // chip is marked.
    m_dropDown->setCurrentIndex(m_dropDown->findData(segmentKey));
    // Items are matched to the table by position, so the drop-down must keep the table's order and
    // get no extra items in front. Just the visible text changes; the keys stay in the item data.
    LanguageReread::watch(m_dropDown, [box = m_dropDown] {
        for (int at = 0; at < box->count() && at < int(std::size(kNavigationEntries)); ++at)
            box->setItemText(at, FamilyCopy::of(box).text(QLatin1String(kNavigationEntries[at].label)));
    });
    // activated is sent when the user picks an item, not when code sets the index, so the
    // setCurrentIndex call above does not call onChange.
    connect(m_dropDown, &QComboBox::activated, this, [this, onChange](int index) {
        const QString key = m_dropDown->itemData(index).toString();
        if (!key.isEmpty() && onChange)
            onChange(key);
    });
    m_column->addWidget(m_chips);
    m_column->addWidget(m_dropDown);
    if (m_history)
        m_column->addWidget(m_history);
    if (filtered)
        m_column->addWidget(reportSays(reportPlainLabel(QString(), this, "reportFilteredNote"),
                                       QStringLiteral("Results are filtered by activity.")));
    arrange();
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

QPushButton *NavigationCard::segmentButton(const QString &key) const
{
    // Null when no segment has this key.
    return m_chips->findChild<QPushButton *>(QStringLiteral("segment_") + key);
}

bool NavigationCard::event(QEvent *event)
{
    // The layout depends on the width of the window, so it is checked again when the card may have
    // come into another window as well as when it is resized.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        arrange();
    return PanelCard::event(event);
}

void NavigationCard::arrange()
{
    const int windowWidth = window()->width();
    const bool narrow = windowWidth < kChipWidth;
    // Large text also keeps the button out of the title row: at factor 1.0 the test is 14 < 20 and
    // passes, at 1.5 it is 21 and fails whatever the width. A window 600 wide shows chips with the
    // button below them.
    const bool beside = windowWidth >= kHistoryBesideWidth && 14 * textScaleFactor(this) < 20;
    if (m_arranged && narrow == m_narrow && beside == m_historyBeside)
        return;
    // The new state is stored before any widget is shown or moved. A resize caused by those
    // changes then finds nothing to do in the check above and returns, so arrange() does not keep
    // calling itself.
    m_arranged = true;
    m_narrow = narrow;
    m_historyBeside = beside;
    m_chips->setVisible(!narrow);
    m_dropDown->setVisible(narrow);
    if (!m_history)
        return;
    // The button sits in one of the two layouts; taking it out of the other does nothing, so there
    // is no need to know which one holds it.
    m_titleRow->removeWidget(m_history);
    m_column->removeWidget(m_history);
    if (beside) {
        m_history->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_titleRow->addWidget(m_history);
    } else {
        m_history->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Placed by the drop-down's position, which holds even while the drop-down is hidden.
        // Simply appending would put the button below the note about filtered results.
        m_column->insertWidget(m_column->indexOf(m_dropDown) + 1, m_history);
    }
}

void NavigationCard::applyLook(const DashboardPalette &palette)
{
    PanelCard::applyLook(palette);
    if (!m_chips)
        return;
    const QColor main = palette.isClassic() ? palette.text : QColor(Qt::white);
    const QColor idle = palette.isClassic() ? reportSoftSurface(palette) : kColourfulChip;
    // Searches inside m_chips alone, so the lesson history button, also a button of this card, is
    // left to its own rule below.
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>()) {
        const bool selected = chip->property("selected").toBool();
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                                           " padding: 6px 14px; font-weight: 600; }")
                                .arg(rgba(selected ? kSelectedChip : idle), rgba(selected ? QColor(Qt::white) : main),
                                     rgba(selected ? kSelectedChip : reportPanelBorderColor(palette))));
    }
    // Found by name because no member keeps it; it is absent when the results are not filtered.
    if (auto *note = findChild<QLabel *>(QStringLiteral("reportFilteredNote")))
        note->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(reportSecondaryTextColor(palette))));
    if (m_history)
        m_history->setStyleSheet(QStringLiteral("QPushButton, QToolButton { color: %1; border: 1px solid %1; border-radius: 10px;"
                                                " padding: 6px 12px; }")
                                     .arg(rgba(reportActionTextColor(palette))));
}

HeaderActionChip::HeaderActionChip(const QIcon &icon, const QString &label, const QColor &tone,
                                   std::function<void()> action, QWidget *parent)
    : QPushButton(label, parent), m_tone(tone), m_icon(icon), m_action(std::move(action))
{
    setObjectName(QStringLiteral("headerActionChip"));
    // The parameter has been moved from by now, so the member must be tested. A chip without an
    // action stays visible, but disabled and faded to 0.45.
    if (m_action) {
        connect(this, &QPushButton::clicked, this, [this]() { m_action(); });
    } else {
        setEnabled(false);
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kFadedOpacity);
        setGraphicsEffect(fade);
    }
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

void HeaderActionChip::applyLook(const DashboardPalette &palette)
{
    QColor labelColour = palette.isClassic() ? palette.text : m_tone;
    // The pale slate tone is swapped for white outside the classic look, for both label and icon.
    // Other tones colour the label there, while the classic look uses its normal text colour and
    // keeps the tone for the icon.
    if (!palette.isClassic() && m_tone == kPaleTone)
        labelColour = Qt::white;
    const QColor iconColour = !palette.isClassic() && m_tone == kPaleTone ? QColor(Qt::white) : m_tone;
    // Starts from the untouched m_icon at each restyle, so a new tint never lands on an already
    // tinted picture.
    QPixmap pixmap = m_icon.isNull() ? QPixmap() : m_icon.pixmap(18, 18);
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), iconColour);
        painter.end();
        setIcon(QIcon(pixmap));
    }
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                                 " padding: 6px 12px; font-weight: 700; }")
                      .arg(rgba(reportSoftSurface(palette, m_tone, 0.12, 0.14)), rgba(labelColour),
                           rgba(withAlpha(m_tone, 0.35))));
}

ValueBadge::ValueBadge(const QString &text, std::optional<QColor> background, std::optional<QColor> foreground,
                       QWidget *parent)
    : QLabel(text, parent), m_givenBackground(std::move(background)), m_givenForeground(std::move(foreground))
{
    setObjectName(QStringLiteral("reportValueBadge"));
    // Plain text, so a value containing something like markup is shown as it is.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

void ValueBadge::applyLook(const DashboardPalette &palette)
{
    // A given background wins in both looks. The border below is taken from the background chosen
    // here, at 0.72 of its alpha, so it follows a given colour too.
    if (m_givenBackground) {
        m_background = *m_givenBackground;
    } else if (palette.isClassic()) {
        m_background = reportSoftSurface(palette, kLightBlue, 0.16, 0.18);
    } else {
        m_background = withAlpha(kLightBlue, 0.18);
    }
    m_foreground = m_givenForeground.value_or(palette.isClassic() ? palette.text : QColor(Qt::white));
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 2px 9px; font-weight: 700; }")
                      .arg(rgba(m_background), rgba(m_foreground), rgba(withAlpha(m_background, 0.72))));
}

const QColor TypeFilterPill::kHighlight = QColor::fromRgba(DashboardColour::typeFilterHighlight);

// m_selected is the state asked for, m_selection the share of it now drawn, from 0.0 to 1.0. They
// start in agreement, so a new pill appears in its final look without an animation.
TypeFilterPill::TypeFilterPill(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : QPushButton(label, parent), m_selected(selected), m_selection(selected ? 1.0 : 0.0)
{
    connect(this, &QPushButton::clicked, this, [onTap]() {
        if (onTap)
            onTap();
    });
    followReportLook(this, [this](const DashboardPalette &) { applyLook(); });
}

int TypeFilterPill::animationDuration() const
{
    // Read at each call, so a change of the reduced motion setting counts from the next selection.
    // Zero tells setSelected to skip the animation.
    return ReducedMotion::enabled() ? 0 : kAnimationMs;
}

void TypeFilterPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_selection = value.toReal();
            applyLook();
        });
    }
    // Stopped first and restarted from the value now drawn, so a change of mind does not jump:
    // deselecting at 0.6 runs from 0.6 to 0.0 over the full duration.
    m_animation->stop();
    const qreal target = selected ? 1.0 : 0.0;
    if (animationDuration() == 0) {
        m_selection = target;
        applyLook();
        return;
    }
    m_animation->setDuration(animationDuration());
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(target);
    m_animation->start();
}

void TypeFilterPill::applyLook()
{
    // Asks for the palette itself because the animation calls this as well, without one to hand
    // over.
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    const QColor main = palette.isClassic() ? palette.text : QColor(Qt::white);
    const QColor idleFill = reportSoftSurface(palette);
    const QColor idleBorder = reportPanelBorderColor(palette);
    const QColor fill = blend(idleFill, withAlpha(kHighlight, 0.22), m_selection);
    const QColor border = blend(idleBorder, kHighlight, m_selection);
    // In the classic look the words keep the normal text colour, and the fill, border and tick
    // carry the selection.
    const QColor text = palette.isClassic() ? main : blend(main, kHighlight, m_selection);
    // The tick switches at the halfway value, not at the end. As the easing starts fast, a full
    // selection reaches it after about a fifth of the time.
    setIcon(m_selection >= 0.5 ? programIcon(QStringLiteral("object-select")) : QIcon());
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 15px;"
                                 " padding: 5px 12px; font-weight: 700; }")
                      .arg(rgba(fill), rgba(text), rgba(border)));
}

ResultTypeFilterBar::ResultTypeFilterBar(std::optional<QString> selected,
                                         std::function<void(std::optional<QString>)> onChange, const QStringList &keys,
                                         const QStringList &labels, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("resultTypeFilterBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(reportSays(reportPlainLabel(QString(), this, "typeFiltersTitle", true), QStringLiteral("Type Filters")));
    auto *strip = new QScrollArea(this);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->viewport()->setAutoFillBackground(false);
    strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *pills = new QWidget();
    pills->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(pills);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    const auto addPill = [&](const QString &key, const QString &label) {
        // The empty key stands for the pill that clears the filter: it is marked when nothing is
        // selected, and a click on it reports nullopt instead of an empty string.
        const bool isSelected = key.isEmpty() ? !selected.has_value() : selected == key;
        auto *pill = new TypeFilterPill(label, isSelected, [onChange, key]() {
            if (onChange)
                onChange(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        }, pills);
        pill->setObjectName(QStringLiteral("filterPill_") + key);
        row->addWidget(pill);
        return pill;
    };
    // The wording given here is the pill's first text; reportCopy then supplies it by key. Its
    // object name ends in nothing, so pill() finds it with an empty key.
    reportCopy(addPill(QString(), QStringLiteral("Clear")), QStringLiteral("reportCards.clear"));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // value() gives an empty string past the end of the list, so with three keys and two
        // labels the third pill shows its key.
        const QString label = labels.value(i);
        addPill(keys.at(i), label.isEmpty() ? keys.at(i) : label);
    }
    row->addStretch(1);
    setSeeThroughPage(strip, pills);
    // Switched off again after the page is handed over, because a scroll area turns background
    // filling on for the widget it takes.
    pills->setAutoFillBackground(false);
    // Measured once the pills are in the row, since an empty row would give too small a hint. A
    // row 34 high makes a strip of 48.
    strip->setFixedHeight(pills->sizeHint().height() + 14);
    column->addWidget(strip);
}

TypeFilterPill *ResultTypeFilterBar::pill(const QString &key) const
{
    return findChild<TypeFilterPill *>(QStringLiteral("filterPill_") + key);
}

#include "moc_report_card_panels.cpp"

QLabel *reportPlainLabel(const QString &text, QWidget *parent, const char *objectName, bool bold)
{
    QLabel *label = plainLabel(text, parent, objectName ? QString::fromLatin1(objectName) : QString());
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// Looks the English wording up in the family copy first. When Afrikaans gets the same words back,
// they count as not found there, and the Kestrova copy is tried through its key.
QString reportText(const QWidget *widget, const QString &english)
{
    const FamilyCopy family = FamilyCopy::of(widget);
    const QString read = family.text(english);
    if (!family.isAfrikaans() || read != english)
        return read;
    // The English table turned round, from wording to key, built once on first use. Just keys
    // starting with "reportCard." count, so "reportCards.clear" is left out. If two keys share a
    // wording, the one met first is kept.
    static const QHash<QString, QString> s_keys = [] {
        QHash<QString, QString> keys;
        for (const auto &[key, text] : KestrovaCopy::englishTable()) {
            if (key.startsWith(QLatin1String("reportCard.")) && !keys.contains(text))
                keys.insert(text, key);
        }
        return keys;
    }();
    const auto key = s_keys.constFind(english);
    // A wording found in neither place is shown in English, so a label is not left blank for want
    // of a translation.
    return key == s_keys.constEnd() ? english : KestrovaCopy::of(widget).text(*key);
}

// Takes the English wording itself, where reportCopy takes a key. It hands over a function, not a
// finished string, so the text can be read again in another language. The label comes back so that
// calls can be nested, as in reportSays(reportPlainLabel(...), text).
QLabel *reportSays(QLabel *label, const QString &english)
{
    LanguageReread::text(label, [label, english] { return reportText(label, english); });
    return label;
}

QAbstractButton *reportSays(QAbstractButton *button, const QString &english)
{
    LanguageReread::text(button, [button, english] { return reportText(button, english); });
    return button;
}

QLabel *reportCopy(QLabel *label, const QString &key, const QList<QPair<QString, QString>> &values)
{
    // The key and the values are copied into the function, so a later reading fills in the same
    // values even when the caller's list is gone.
    LanguageReread::text(label, [label, key, values] { return KestrovaCopy::of(label).text(key, values); });
    return label;
}

QAbstractButton *reportCopy(QAbstractButton *button, const QString &key, const QList<QPair<QString, QString>> &values)
{
    LanguageReread::text(button, [button, key, values] { return KestrovaCopy::of(button).text(key, values); });
    return button;
}

QWidget *reportTipCopy(QWidget *widget, const QString &key)
{
    const auto read = [widget, key] {
        const QString tip = KestrovaCopy::of(widget).text(key);
        widget->setToolTip(tip);
        widget->setAccessibleName(tip);
    };
    // Run once by hand for the first tip, then registered for later readings. The same words
    // become the accessible name, which gives a button with just an icon something to be announced
    // by.
    read();
    LanguageReread::watch(widget, read);
    return widget;
}
