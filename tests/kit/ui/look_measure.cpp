#include "look_measure.h"

#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "kit/family/family_copy.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/zori/zori_accessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace LookMeasure {

namespace {

bool hasWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Large text (bold from 18 px, any weight from 24 px) and placeholders need 3 : 1, the rest 4.5 : 1.
double minimumFor(const QFont &font, bool placeholder)
{
    const int pixels = QFontInfo(font).pixelSize();
    const bool large = pixels >= 24 || (pixels >= 18 && font.weight() >= QFont::DemiBold);
    return placeholder || large ? 3.0 : 4.5;
}

// The box of `text` laid out in `area` of `widget`, in window coordinates; empty unless all of it is
// on screen. A text cut by the edge of a scrolled view is measured at another scroll step: cut, its
// box and the ring around it would take in whatever is drawn beyond that edge.
QRect placedText(const QWidget *widget, const QWidget *window, const QRect &area, int flags, const QString &text)
{
    const QRect inWidget = QFontMetrics(widget->font()).boundingRect(area, flags, text).intersected(area);
    if (inWidget.isEmpty() || !QRegion(inWidget).subtracted(widget->visibleRegion()).isEmpty())
        return {};
    return QRect(widget->mapTo(window, inWidget.topLeft()), inWidget.size());
}

QString labelText(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

QRect labelArea(const QLabel *label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

// A button's text as a person reads it: "&&" is one "&", a lone "&" marks a shortcut.
QString buttonText(const QString &text)
{
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) == u'&' && at + 1 < text.size())
            ++at;
        shown.append(text.at(at));
    }
    return shown;
}

bool holdsLoneAmpersand(const QString &text)
{
    return QString(text).remove(QStringLiteral("&&")).contains(u'&');
}

// What lies behind a text: the median colour of a ring a few pixels outside its box.
QColor backdropAround(const QImage &image, const QRect &box)
{
    QList<int> reds, greens, blues;
    const QRect outer = box.adjusted(-4, -3, 4, 3).intersected(image.rect());
    const QRect inner = box.adjusted(-1, -1, 1, 1);
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            reds.append(qRed(pixel));
            greens.append(qGreen(pixel));
            blues.append(qBlue(pixel));
        }
    }
    const auto median = [](QList<int> &values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.at(values.size() / 2);
    };
    if (reds.isEmpty())
        return Qt::black;
    return QColor(median(reds), median(greens), median(blues));
}
// The part of `button`'s picture that changes when its text goes; empty when it draws no text.
QRect drawnTextBox(QAbstractButton *button)
{
    const QString text = button->text();
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setText(QString());
    const QImage without = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setText(text);
    if (shown.size() != without.size())
        return {};
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (a[x] != b[x])
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

bool drawsItsText(QAbstractButton *button)
{
    return !drawnTextBox(button).isEmpty();
}

// A paint device that draws nothing and keeps the font of every text drawn on it: a style sheet
// gives a state (`:checked`) a font of its own at paint time, which the widget's font does not show.
class TextFonts : public QPaintDevice
{
public:
    explicit TextFonts(const QWidget *widget) : m_widget(widget) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // The font the texts were drawn in, or the widget's when none was drawn.
    QFont drawnFont() const { return m_engine.fonts.isEmpty() ? m_widget->font() : m_engine.fonts.constLast(); }
    bool drewText() const { return !m_engine.fonts.isEmpty(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_widget->width();
        case PdmHeight: return m_widget->height();
        case PdmWidthMM: return m_widget->widthMM();
        case PdmHeightMM: return m_widget->heightMM();
        case PdmNumColors: return m_widget->colorCount();
        case PdmDepth: return m_widget->depth();
        case PdmDpiX: return m_widget->logicalDpiX();
        case PdmDpiY: return m_widget->logicalDpiY();
        case PdmPhysicalDpiX: return m_widget->physicalDpiX();
        case PdmPhysicalDpiY: return m_widget->physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QList<QFont> fonts;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawEllipse(const QRect &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawPoints(const QPoint *, int) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { fonts.append(item.font()); }
        Type type() const override { return QPaintEngine::User; }
    };
    const QWidget *m_widget;
    mutable Engine m_engine;
};

// The button's style options as its own painting fills them (the call is protected on the button).
struct PushOptions : QPushButton
{
    using QPushButton::initStyleOption;
};
struct ToolOptions : QToolButton
{
    using QToolButton::initStyleOption;
};

// A checkable push or tool button drawn by its style as it is `checked`, without changing it:
// the font its text is drawn in then, and (for a push button) the box the style sets its text in.
std::optional<std::pair<QFont, QRect>> stateDrawing(QAbstractButton *button, bool checked)
{
    TextFonts device(button);
    QPainter painter(&device);
    painter.setFont(button->font());
    QRect area;
    const auto setState = [checked](QStyleOption &option) {
        option.state &= ~(QStyle::State_On | QStyle::State_Off);
        option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    };
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        QStyleOptionButton option;
        (push->*&PushOptions::initStyleOption)(&option);
        setState(option);
        push->style()->drawControl(QStyle::CE_PushButton, &option, &painter, push);
        area = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        if (!option.icon.isNull())
            area.setWidth(area.width() - option.iconSize.width() - 4);
    } else if (auto *tool = qobject_cast<QToolButton *>(button)) {
        QStyleOptionToolButton option;
        (tool->*&ToolOptions::initStyleOption)(&option);
        setState(option);
        tool->style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, tool);
    } else {
        return std::nullopt;
    }
    painter.end();
    if (!device.drewText())
        return std::nullopt;
    return std::pair{device.drawnFont(), area};
}
} // namespace

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *at = widget; at && path.size() < 3; at = at->parentWidget())
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    return path.join(u'/');
}

QList<ShownText> shownTexts(QWidget *root, QWidget *window)
{
    QList<ShownText> found;
    // A dialog opened over the page is a window of its own, drawn in a picture of its own.
    const auto inWindow = [window](const QWidget *widget) { return widget == window || window->isAncestorOf(widget); };
    const auto add = [&](QWidget *widget, const QString &text, const QRect &area, int flags, bool placeholder) {
        // A control that cannot be used needs no contrast.
        if (!widget->isVisible() || !widget->isEnabled() || !hasWords(text) || !inWindow(widget))
            return;
        const QRect box = placedText(widget, window, area, flags, text);
        if (!box.isEmpty())
            found.append({text, describe(widget), box, minimumFor(widget->font(), placeholder)});
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        add(label, labelText(label), labelArea(label), flags, false);
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            add(box, text, area, Qt::AlignLeft | Qt::AlignVCenter, false);
        } else if (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)) {
            // Where a button draws its text depends on its style sheet or its own painting: the box
            // is where its picture changes when the text goes.
            if (!button->isVisible() || !button->isEnabled() || !hasWords(text) || !inWindow(button))
                continue;
            const QRect drawn = drawnTextBox(button);
            if (drawn.isEmpty() || !QRegion(drawn).subtracted(button->visibleRegion()).isEmpty())
                continue;
            found.append({text, describe(button), QRect(button->mapTo(window, drawn.topLeft()), drawn.size()),
                          minimumFor(button->font(), false)});
        }
    }
    // A tab's words sit in the middle of its tab, whether it is the current one or not.
    for (QTabBar *tabs : root->findChildren<QTabBar *>()) {
        for (int at = 0; at < tabs->count(); ++at) {
            if (tabs->isTabVisible(at) && tabs->isTabEnabled(at))
                add(tabs, QString(tabs->tabText(at)).remove(QLatin1Char('&')), tabs->tabRect(at), Qt::AlignCenter, false);
        }
    }
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->text().isEmpty())
            continue;
        const QMargins margins = field->textMargins();
        const QRect area = field->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
        add(field, field->placeholderText(), area, int(field->alignment()), true);
    }
    return found;
}

double drawnContrast(const QImage &image, const QRect &box)
{
    const QColor ground = backdropAround(image, box);
    double best = 1;
    const QRect inside = box.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor(image.pixel(x, y)), ground));
    }
    return best;
}

// The window's picture once it has settled: what queued work and running animations still change
// (values set a turn later, fades, a scroll) is drawn before anything is measured, however slowly
// the machine runs.
static bool s_settle = false;

void setWaitForSettledPicture(bool settle)
{
    s_settle = settle;
}

// A window lays out what changed before it paints; a grab paints at once. Work that lands while the
// picture is taken (a page built again once its data arrives) leaves its layouts pending, and the grab
// would show them squeezed into the old sizes: they are laid out first, level by level.
void layOutPending()
{
    for (int level = 0; level < 10; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

static QImage settledPicture(QWidget *window)
{
    if (!s_settle) {
        const QPointer<QWidget> shown(window);
        QCoreApplication::processEvents();
        layOutPending();
        if (!shown)
            return {};
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage previous;
    const QPointer<QWidget> shown(window);
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        layOutPending();
        if (!shown)
            return {};
        QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (image == previous)
            return image;
        previous = std::move(image);
        QTest::qWait(20);
    }
    return previous;
}

QStringList faintTexts(QWidget *root, QWidget *window, const QString &tag, int &measured, double &lowest)
{
    const QImage image = settledPicture(window);
    if (const QString folder = qEnvironmentVariable("KESTROVA_CONTRAST_SHOTS"); !folder.isEmpty())
        image.save(QStringLiteral("%1/%2.png").arg(folder, QString(tag).replace(QRegularExpression(QStringLiteral("[^\\w-]+")), QStringLiteral("_"))));
    QStringList faint;
    for (const ShownText &shown : shownTexts(root, window)) {
        ++measured;
        const double ratio = drawnContrast(image, shown.box);
        lowest = std::min(lowest, ratio);
        if (qEnvironmentVariableIsSet("KESTROVA_CONTRAST_TABLE"))
            qInfo().noquote() << QStringLiteral("%1 | %2 | %3 | %4").arg(tag, shown.text.simplified().left(40)).arg(ratio, 0, 'f', 2).arg(shown.minimum);
        if (ratio < shown.minimum)
            faint.append(QStringLiteral("\"%1\" (%2): %3 : 1, needs %4")
                             .arg(shown.text.simplified().left(48), shown.widget)
                             .arg(ratio, 0, 'f', 2)
                             .arg(shown.minimum));
    }
    for (QWidget *dialog : root->findChildren<QWidget *>()) {
        if (dialog != window && dialog->isWindow() && dialog->isVisible() && dialog->parentWidget()
            && dialog->parentWidget()->window() == window->window())
            faint += faintTexts(dialog, dialog, tag + QStringLiteral(" dialog"), measured, lowest);
    }
    return faint;
}

QStringList faintTextsScrolled(QScrollArea *scroll, const QList<QWidget *> &roots, QWidget *window, const QString &tag)
{
    QStringList faint;
    int measured = 0;
    double lowest = 21;
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int at = 0;; at += scroll->viewport()->height() / 2) {
        bar->setValue(at);
        for (QWidget *root : roots)
            faint += faintTexts(root, window, QStringLiteral("%1 %2").arg(tag).arg(bar->value()), measured, lowest);
        if (bar->value() >= bar->maximum())
            break;
    }
    faint.removeDuplicates();
    if (measured == 0)
        faint.append(QStringLiteral("no text was measured"));
    // QtTest cuts long messages: each one is logged on its own line.
    for (const QString &line : std::as_const(faint))
        qWarning().noquote() << "too faint:" << line;
    return faint;
}

QStringList cutTexts(QWidget *root)
{
    // A pixel or two of rounding between Qt's layouts and the font's metrics is not a cut.
    constexpr int slack = 2;
    QStringList cut;
    const auto check = [&](QWidget *widget, const QString &text, const QRect &area, int flags) {
        if (!widget->isVisible() || !hasWords(text) || area.width() <= 0 || area.height() <= 0)
            return false;
        const QFontMetrics metrics(widget->font());
        const bool wrap = flags & Qt::TextWordWrap;
        const QRect needed = metrics.boundingRect(QRect(0, 0, wrap ? area.width() : 100000, 100000), flags & ~Qt::AlignVertical_Mask, text);
        // A line's leading may be given up; a line that does not fit is cut.
        const int leading = std::max(slack, metrics.leading());
        if (needed.width() <= area.width() + slack && needed.height() <= area.height() + leading)
            return false;
        // A button that paints a picture of its own and keeps its text for screen readers only
        // cuts nothing.
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !drawsItsText(button))
            return false;
        cut.append(QStringLiteral("\"%1\" (%2): needs %3×%4 px, has %5×%6")
                           .arg(text.simplified().left(48), describe(widget))
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(area.width())
                           .arg(area.height()));
        return true;
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            continue; // a rich text document wraps by its own rules
        check(label, labelText(label), labelArea(label), int(Qt::AlignLeft | Qt::AlignTop) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0));
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = buttonText(button->text());
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        QRect area = button->rect();
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        } else if (auto *push = qobject_cast<QPushButton *>(button)) {
            // Inside its padding and frame: a style sheet's padding narrows what the words may fill.
            QStyleOptionButton option;
            (push->*&PushOptions::initStyleOption)(&option);
            area = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            if (!option.icon.isNull())
                area.setWidth(area.width() - option.iconSize.width() - 4);
        } else if (!button->icon().isNull()) {
            area.setWidth(area.width() - button->iconSize().width());
        }
        check(button, text, area, Qt::AlignLeft | Qt::AlignTop);
    }
    for (const QString &line : stateCuts(root))
        cut.append(line);
    cut.removeDuplicates();
    return cut;
}

QStringList stateCuts(QWidget *root)
{
    constexpr int slack = 2;
    QStringList cut;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = buttonText(button->text());
        if (!button->isCheckable() || qobject_cast<QCheckBox *>(button) || !button->isVisible() || !hasWords(text)
            || button->width() <= 0)
            continue;
        // A button is sized by its widget's font: a state drawn in a wider font (a bold `:checked`)
        // needs the difference on top of what its size hint asks.
        const int plain = QFontMetrics(button->font(), button).horizontalAdvance(text);
        for (const bool checked : {true, false}) {
            const auto drawing = stateDrawing(button, checked);
            if (!drawing)
                continue;
            const int drawn = QFontMetrics(drawing->first, button).horizontalAdvance(text);
            if (drawn <= plain + 1)
                continue;
            const QRect &area = drawing->second;
            const bool cutThen = area.isValid() ? drawn > area.width() + slack && plain <= area.width() + slack
                                                : button->width() + slack < button->sizeHint().width() + drawn - plain;
            if (cutThen)
                cut.append(QStringLiteral("\"%1\" (%2) %3: drawn in its %3 font it needs %4 px, has %5")
                               .arg(text.simplified().left(48), describe(button), checked ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                               .arg(drawn)
                               .arg(area.isValid() ? area.width() : button->width() - (button->sizeHint().width() - plain)));
        }
    }
    return cut;
}

QStringList underlinedAmpersands(QWidget *root)
{
    QStringList underlined;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = button->text();
        if (!button->isVisible() || button->size().isEmpty() || !holdsLoneAmpersand(text))
            continue;
        // The button as drawn, then drawn again without the "&": a shortcut underline is the only
        // difference, a row or two high; a "&" drawn as written moves the text after it.
        const QImage shown = button->grab().toImage();
        button->setText(QString(text).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', QStringLiteral("&&")));
        const QImage without = button->grab().toImage();
        button->setText(text);
        int top = shown.height(), bottom = -1;
        for (int y = 0; y < std::min(shown.height(), without.height()); ++y) {
            for (int x = 0; x < std::min(shown.width(), without.width()); ++x) {
                if (shown.pixel(x, y) != without.pixel(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    break;
                }
            }
        }
        if (bottom >= 0 && bottom - top < 3)
            underlined.append(QStringLiteral("\"%1\" (%2): the \"&\" is drawn as a shortcut underline").arg(text, describe(button)));
    }
    for (QTabBar *tabs : root->findChildren<QTabBar *>()) {
        for (int at = 0; tabs->isVisible() && at < tabs->count(); ++at) {
            if (holdsLoneAmpersand(tabs->tabText(at)))
                underlined.append(QStringLiteral("\"%1\" (%2): the \"&\" is drawn as a shortcut underline").arg(tabs->tabText(at), describe(tabs)));
        }
    }
    return underlined;
}

QImage windowPicture(QWidget *window)
{
    return settledPicture(window);
}

namespace {
QColor medianOf(const QImage &image, const QRect &area)
{
    QList<int> reds, greens, blues;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            reds.append(qRed(pixel));
            greens.append(qGreen(pixel));
            blues.append(qBlue(pixel));
        }
    }
    if (reds.isEmpty())
        return Qt::black;
    const auto median = [](QList<int> &values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.at(values.size() / 2);
    };
    return QColor(median(reds), median(greens), median(blues));
}

// The colour in `area` that stands out most from `ground`.
QColor strongestOn(const QImage &image, const QRect &area, const QColor &ground)
{
    QColor best = ground;
    double most = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            const double ratio = contrastRatio(pixel, ground);
            if (ratio > most) {
                most = ratio;
                best = pixel;
            }
        }
    }
    return best;
}

bool inWindowOf(const QWidget *widget, const QWidget *window)
{
    return widget == window || window->isAncestorOf(widget);
}

// The part of `widget` shown in `window`'s picture, or empty when any of it is hidden.
QRect shownBox(const QWidget *widget, const QWidget *window)
{
    if (!widget->isVisible() || widget->size().isEmpty() || !inWindowOf(widget, window))
        return {};
    if (!QRegion(widget->rect()).subtracted(widget->visibleRegion()).isEmpty())
        return {};
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
} // namespace

namespace {
// A chosen and an unchosen member of one group, each drawn in `image`: they read apart when their fills
// or their strongest marks (words, icons, an underline) differ by 3 : 1.
std::optional<QString> alikePair(const QImage &image, QRect onBox, QRect offBox)
{
    onBox.adjust(3, 3, -3, -3);
    offBox.adjust(3, 3, -3, -3);
    const QColor onFill = medianOf(image, onBox);
    const QColor offFill = medianOf(image, offBox);
    const double fill = contrastRatio(onFill, offFill);
    const double text = contrastRatio(strongestOn(image, onBox, onFill), strongestOn(image, offBox, offFill));
    // The same part of each (a tile, a bar, a corner), each box cut into a grid of cells.
    constexpr int kCells = 4;
    double part = 1;
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < kCells; ++column) {
            const auto cell = [&](const QRect &box) {
                return QRect(box.left() + box.width() * column / kCells, box.top() + box.height() * row / kCells,
                             std::max(1, box.width() / kCells), std::max(1, box.height() / kCells));
            };
            part = std::max(part, contrastRatio(medianOf(image, cell(onBox)), medianOf(image, cell(offBox))));
        }
    }
    if (std::max({fill, text, part}) >= 3.0)
        return std::nullopt;
    return QStringLiteral("fill %1 : 1, text %2 : 1, a part %3 : 1, needs 3").arg(fill, 0, 'f', 2).arg(text, 0, 'f', 2).arg(part, 0, 'f', 2);
}

// Whether `button` is the chosen one of its group: checked, or marked chosen by a tab of its own
// (the family navigation's items, the centre dashboard's tab tiles); nullopt for a button that
// is no member of a group.
std::optional<bool> chosen(const QAbstractButton *button)
{
    if (button->isCheckable() && !qobject_cast<const QCheckBox *>(button))
        return button->isChecked();
    if (button->property("zoriSelectable").toBool())
        return isMarkedSelected(button);
    if (const auto *tile = qobject_cast<const DashboardActionIcon *>(button))
        return tile->isSelected();
    return std::nullopt;
}
} // namespace

QStringList alikeChips(QWidget *root, QWidget *window, const QImage &image)
{
    QStringList alike;
    QHash<QWidget *, QList<QAbstractButton *>> groups;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (chosen(button).has_value() && button->isEnabled() && !shownBox(button, window).isEmpty())
            groups[button->parentWidget()].append(button);
    }
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QAbstractButton *on = nullptr;
        QAbstractButton *off = nullptr;
        for (QAbstractButton *button : group.value()) {
            if (*chosen(button)) {
                if (!on)
                    on = button;
            } else if (!off) {
                off = button;
            }
        }
        if (!on || !off)
            continue;
        if (const auto figure = alikePair(image, shownBox(on, window), shownBox(off, window)))
            alike.append(QStringLiteral("\"%1\" (%2) checked looks like \"%3\" unchecked: %4")
                             .arg(buttonText(on->text()).simplified().left(32), describe(on), buttonText(off->text()).simplified().left(32),
                                  *figure));
    }
    // A tab bar's current tab against another of its tabs.
    for (QTabBar *tabs : root->findChildren<QTabBar *>()) {
        const QRect bar = shownBox(tabs, window);
        const int current = tabs->currentIndex();
        if (bar.isEmpty() || tabs->count() < 2 || current < 0)
            continue;
        const int other = current == 0 ? 1 : 0;
        const auto placed = [&](int index) { return tabs->tabRect(index).translated(bar.topLeft()).intersected(bar); };
        if (const auto figure = alikePair(image, placed(current), placed(other)))
            alike.append(QStringLiteral("tab \"%1\" (%2) current looks like tab \"%3\": %4")
                             .arg(buttonText(tabs->tabText(current)).simplified().left(32), describe(tabs),
                                  buttonText(tabs->tabText(other)).simplified().left(32), *figure));
    }
    return alike;
}

namespace {
// Where `button` draws its symbol, in its own coordinates: a tab tile's place for it, else the part of
// its picture that changes when its icon goes; empty when it draws none.
QRect symbolBox(QAbstractButton *button)
{
    if (const auto *tile = qobject_cast<const DashboardActionIcon *>(button))
        return tile->symbolRect();
    const QIcon icon = button->icon();
    if (icon.isNull())
        return {};
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setIcon(QIcon());
    const QImage without = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setIcon(icon);
    if (shown.size() != without.size())
        return {};
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if (a[x] != b[x])
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
} // namespace

QStringList faintSymbols(QWidget *root, QWidget *window, const QImage &image)
{
    QStringList faint;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const std::optional<bool> state = chosen(button);
        if (!state || !button->isEnabled() || shownBox(button, window).isEmpty())
            continue;
        const QRect symbol = symbolBox(button);
        if (symbol.width() < 4 || symbol.height() < 4)
            continue;
        // Against the fill a few pixels around the symbol, as a text is read against what lies
        // around its box.
        const QRect placed(button->mapTo(window, symbol.topLeft()), symbol.size());
        const double drawn = drawnContrast(image, placed);
        if (drawn < 3)
            faint.append(QStringLiteral("symbol of \"%1\" (%2) %3: %4 : 1 off the fill %5 around it, needs 3")
                             .arg(buttonText(button->text()).simplified().left(32), describe(button),
                                  *state ? QStringLiteral("chosen") : QStringLiteral("not chosen"))
                             .arg(drawn, 0, 'f', 2)
                             .arg(backdropAround(image, placed).name()));
    }
    return faint;
}

QStringList blankButtons(QWidget *root, QWidget *window, const QImage &image)
{
    QStringList blank;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (hasWords(button->text()) || !button->isEnabled() || !button->findChildren<QWidget *>().isEmpty())
            continue;
        const QRect box = shownBox(button, window);
        if (box.width() < 4 || box.height() < 4)
            continue;
        const QColor ground = backdropAround(image, box);
        int drawn = 0;
        for (int y = box.top(); y <= box.bottom() && drawn < 12; ++y) {
            for (int x = box.left(); x <= box.right() && drawn < 12; ++x)
                drawn += contrastRatio(QColor(image.pixel(x, y)), ground) >= 1.5 ? 1 : 0;
        }
        if (drawn < 12)
            blank.append(QStringLiteral("\"%1\" (%2): a button without words that draws nothing (%3×%4 px)")
                             .arg(button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName(), describe(button))
                             .arg(box.width())
                             .arg(box.height()));
    }
    return blank;
}

QStringList lightButtons(QWidget *root, QWidget *window, const QImage &image)
{
    // What a button nobody styled fills itself with: the platform's button colour (its bevel a shade
    // either side of it).
    const QList<QColor> platform{QApplication::style()->standardPalette().color(QPalette::Button),
                                 QGuiApplication::palette().color(QPalette::Button)};
    QStringList light;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // A button with words reads on the platform's fill; a symbol button there is a light square.
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button) || !button->isEnabled() || hasWords(button->text()))
            continue;
        const QRect box = shownBox(button, window);
        if (box.width() < 8 || box.height() < 8)
            continue;
        const QColor ground = backdropAround(image, box);
        if (relativeLuminance(ground) >= 0.2)
            continue;
        const QColor fill = medianOf(image, box.adjusted(2, 2, -2, -2));
        // Near it in every channel: a light colour of a look (a lime chosen entry) is no platform grey.
        const auto near = [&fill](const QColor &colour) {
            return std::max({std::abs(fill.red() - colour.red()), std::abs(fill.green() - colour.green()),
                             std::abs(fill.blue() - colour.blue())}) <= 16;
        };
        if (std::any_of(platform.cbegin(), platform.cend(), near))
            light.append(QStringLiteral("\"%1\" (%2): a symbol button in the platform's light fill %3 on the dark ground %4")
                             .arg(button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName(), describe(button),
                                  fill.name(), ground.name()));
    }
    return light;
}

QStringList faintCheckBoxes(QWidget *root, QWidget *window, const QImage &image)
{
    QStringList faint;
    QList<QCheckBox *> boxes = root->findChildren<QCheckBox *>();
    if (auto *self = qobject_cast<QCheckBox *>(root))
        boxes.prepend(self);
    for (QCheckBox *box : std::as_const(boxes)) {
        if (shownBox(box, window).isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        if (indicator.width() < 4 || indicator.height() < 4)
            continue;
        const QRect placed(box->mapTo(window, indicator.topLeft()), indicator.size());
        const QColor ground = backdropAround(image, placed);
        if (relativeLuminance(ground) >= 0.2)
            continue;
        const double drawn = drawnContrast(image, placed);
        if (drawn < 3)
            faint.append(QStringLiteral("tick box of \"%1\" (%2): %3 : 1 off its ground %4, needs 3")
                             .arg(box->text().isEmpty() ? box->accessibleName() : box->text(), describe(box))
                             .arg(drawn, 0, 'f', 2)
                             .arg(ground.name()));
    }
    return faint;
}

bool darkPicture(const QImage &image)
{
    QList<double> lights;
    for (int y = 0; y < image.height(); y += 6) {
        for (int x = 0; x < image.width(); x += 6)
            lights.append(relativeLuminance(QColor(image.pixel(x, y))));
    }
    if (lights.isEmpty())
        return false;
    std::nth_element(lights.begin(), lights.begin() + lights.size() / 2, lights.end());
    return lights.at(lights.size() / 2) < 0.2;
}

QStringList platformGrounds(QWidget *surface, QWidget *window, const QImage &image)
{
    QWidget *drawn = surface;
    if (auto *sheet = qobject_cast<OverlaySheet *>(surface))
        drawn = sheet->panel();
    const QRect area = drawn == window ? image.rect() : shownBox(drawn, window);
    if (area.width() < 8 || area.height() < 8)
        return {};
    // What a widget nobody styled draws behind itself: the platform's window colour.
    QList<QColor> platform{QApplication::style()->standardPalette().color(QPalette::Window),
                           QGuiApplication::palette().color(QPalette::Window)};
    // Read along its edge, where its margins show its ground whatever its content covers.
    const QRect within = area.adjusted(10, 10, -10, -10);
    int samples = 0;
    int plain = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (within.contains(x, y))
                continue;
            const QColor pixel(image.pixel(x, y));
            ++samples;
            plain += std::any_of(platform.cbegin(), platform.cend(), [&pixel](const QColor &ground) {
                return contrastRatio(pixel, ground) < 1.04;
            }) ? 1 : 0;
        }
    }
    if (samples == 0 || plain * 2 < samples)
        return {};
    return {QStringLiteral("%1 draws the platform's light ground %2 along %3% of its edge")
                .arg(describe(drawn), platform.first().name())
                .arg(plain * 100 / samples)};
}

QStringList squeezedControls(QWidget *root)
{
    // A container folded to nothing on purpose (a closed expandable card) takes its widgets with it.
    const auto folded = [root](const QWidget *widget) {
        for (const QWidget *at = widget->parentWidget(); at && at != root; at = at->parentWidget()) {
            if (at->width() <= 0 || at->height() <= 0)
                return true;
        }
        return false;
    };
    QStringList squeezed;
    const auto zero = [&](QWidget *widget, const QString &text) {
        squeezed.append(QStringLiteral("\"%1\" (%2): drawn at %3×%4").arg(text.simplified().left(48), describe(widget)).arg(widget->width()).arg(widget->height()));
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && hasWords(label->text()) && (label->width() <= 0 || label->height() <= 0) && !folded(label))
            zero(label, labelText(label));
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // A line edit's own buttons (clear, an action) are sized by the field.
        if (!button->isVisible() || folded(button) || qobject_cast<QLineEdit *>(button->parentWidget()))
            continue;
        const QString name = hasWords(button->text()) ? buttonText(button->text()) : button->accessibleName();
        if (button->width() <= 0 || button->height() <= 0) {
            zero(button, name);
            continue;
        }
        const QSize least = button->minimumSizeHint();
        // A button held under the size it needs cuts its face; two pixels are rounding.
        if (least.isValid() && (button->width() + 2 < least.width() || button->height() + 2 < least.height())
            && button->minimumWidth() == 0 && button->minimumHeight() == 0)
            squeezed.append(QStringLiteral("\"%1\" (%2): squeezed to %3×%4, needs %5×%6")
                                .arg(name.simplified().left(48), describe(button))
                                .arg(button->width()).arg(button->height()).arg(least.width()).arg(least.height()));
    }
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        QWidget *page = area->widget();
        if (!area->isVisible() || !page || area->viewport()->size().isEmpty())
            continue;
        const bool holds = std::any_of(page->children().cbegin(), page->children().cend(), [](QObject *child) {
            auto *widget = qobject_cast<QWidget *>(child);
            return widget && !widget->isHidden();
        });
        if (holds && (page->width() <= 0 || page->height() <= 0))
            squeezed.append(QStringLiteral("(%1): its page is laid out at %2×%3 while it holds widgets")
                                .arg(describe(area)).arg(page->width()).arg(page->height()));
    }
    squeezed.removeDuplicates();
    return squeezed;
}

QStringList widePages(QWidget *root)
{
    QStringList wide;
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        QWidget *page = area->widget();
        // An area that scrolls sideways only is a strip: wider than it shows on purpose.
        if (!area->isVisible() || !page || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            || area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            continue;
        if (page->width() > area->viewport()->width() + 2)
            wide.append(QStringLiteral("(%1): its page is %2 px wide in a view of %3 px")
                            .arg(describe(area)).arg(page->width()).arg(area->viewport()->width()));
    }
    return wide;
}

QStringList faintDropDownLists(QWidget *root, const QString &tag, int &measured, double &lowest)
{
    QStringList faint;
    int opened = 0;
    // A page may draw itself again while a list is open (its data arrived): a drop-down it drops
    // goes with its list, and the walk goes on with the next.
    QList<QPointer<QComboBox>> choices;
    for (QComboBox *choice : root->findChildren<QComboBox *>())
        choices.append(choice);
    for (const QPointer<QComboBox> &choice : std::as_const(choices)) {
        if (!choice || !choice->isVisible() || !choice->isEnabled() || choice->count() == 0)
            continue;
        ++opened;
        choice->showPopup();
        QPointer<QAbstractItemView> view = choice->view();
        QPointer<QWidget> list = view->window();
        if (!QTest::qWaitForWindowExposed(list, 3000)) {
            if (choice)
                choice->hidePopup();
            continue;
        }
        QTest::qWait(30);
        const QImage image = choice && list ? settledPicture(list) : QImage();
        if (!choice || !view || !list || image.isNull())
            continue;
        if (const QString folder = qEnvironmentVariable("KESTROVA_CONTRAST_SHOTS"); !folder.isEmpty())
            image.save(QStringLiteral("%1/%2-list-%3.png").arg(folder, QString(tag).replace(QRegularExpression(QStringLiteral("[^\\w-]+")), QStringLiteral("_"))).arg(opened));
        for (int row = 0; row < std::min(choice->count(), 8); ++row) {
            const QModelIndex index = choice->model()->index(row, choice->modelColumn(), choice->rootModelIndex());
            const QString text = index.data().toString();
            if (!hasWords(text) || !(choice->model()->flags(index) & Qt::ItemIsEnabled))
                continue;
            const QRect item = view->visualRect(index);
            if (item.isEmpty())
                continue;
            // A list may draw its rows itself (a picture, two lines): a row's text is what stands
            // out most from the row's own fill.
            const QRect placed = QRect(view->viewport()->mapTo(list, item.topLeft()), item.size()).adjusted(2, 2, -2, -2);
            if (placed.isEmpty())
                continue;
            const QColor fill = medianOf(image, placed);
            ++measured;
            const double ratio = contrastRatio(strongestOn(image, placed, fill), fill);
            lowest = std::min(lowest, ratio);
            if (ratio < 4.5)
                faint.append(QStringLiteral("%1: drop-down list of %2: \"%3\": %4 : 1, needs 4.5")
                                 .arg(tag, describe(choice), text.simplified().left(40))
                                 .arg(ratio, 0, 'f', 2));
        }
        choice->hidePopup();
        QCoreApplication::processEvents();
    }
    return faint;
}

QStringList englishTexts(QWidget *root, QWidget *window)
{
    static const QSet<QString> english = [] {
        QSet<QString> texts;
        QHash<QString, QString> afrikaans;
        for (const auto &[key, text] : KestrovaCopy::afrikaansTable())
            afrikaans.insert(key, text);
        for (const auto &[key, text] : KestrovaCopy::englishTable()) {
            if (afrikaans.contains(key) && afrikaans.value(key) != text)
                texts.insert(text.simplified());
        }
        for (const FamilyCopy::Row &row : FamilyCopy::rows()) {
            if (!row.afrikaans.isEmpty() && row.afrikaans != row.english)
                texts.insert(row.english.simplified());
        }
        // A placeholder's text is no shown wording, and one word alike in both languages is no slip.
        QSet<QString> kept;
        for (const QString &text : std::as_const(texts)) {
            if (!text.contains(u'{') && text.contains(u' '))
                kept.insert(text);
        }
        return kept;
    }();
    QStringList found;
    for (const ShownText &shown : shownTexts(root, window)) {
        const QString text = buttonText(shown.text).simplified();
        if (english.contains(text))
            found.append(QStringLiteral("\"%1\" (%2): English on an Afrikaans screen").arg(text.left(48), shown.widget));
    }
    found.removeDuplicates();
    return found;
}

} // namespace LookMeasure
