#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class DashboardPalette;
class QAbstractButton;
class DashboardViewScope;
class QVariantAnimation;

// The theme icon of a result type's icon.
QString resultTypeIconName(const QString &type);

// A wrapping label showing `text` as plain text (record texts never read as markup).
QLabel *reportPlainLabel(const QString &text, QWidget *parent, const char *objectName = nullptr, bool bold = false);
// `english` in the page's language of `widget`: the family copy table's wording, else that of the
// centre table's report card row with this English text; any other text as it is.
QString reportText(const QWidget *widget, const QString &english);
// `label` (`button`) shows reportText(english): the report's parts are built before they are
// placed, so they read it again once shown and after each change. Callers keep the English text.
QLabel *reportSays(QLabel *label, const QString &english);
QAbstractButton *reportSays(QAbstractButton *button, const QString &english);
// The same for the texts of the centre's text table: `key` with its placeholders filled by
// `values`, read in the page's language now, once shown and after each change.
QLabel *reportCopy(QLabel *label, const QString &key, const QList<QPair<QString, QString>> &values = {});
QAbstractButton *reportCopy(QAbstractButton *button, const QString &key,
                            const QList<QPair<QString, QString>> &values = {});
// `widget`'s tooltip and accessible name, read the same way.
QWidget *reportTipCopy(QWidget *widget, const QString &key);

// The fill of every report panel: the palette's surface in the classic look, a deep translucent
// navy in the colourful one.
QColor reportPanelColor(const DashboardPalette &palette);

// Calls `restyle` with the palette of the nearest dashboard scope now, whenever the widget is
// polished, shown or moved, and when that scope changes its mode.
void followReportLook(QWidget *widget, std::function<void(const DashboardPalette &)> restyle);

// A theme icon drawn in one colour; a dot of that colour where the theme lacks the icon.
class ReportGlyph : public QLabel
{
    Q_OBJECT
public:
    ReportGlyph(const QString &iconName, int size, QWidget *parent = nullptr);

    const QString &iconName() const { return m_iconName; }
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    void setIconName(const QString &iconName);

private:
    void redraw();

    QString m_iconName;
    int m_size;
    QColor m_color;
};

// The frame every panel of the report card sits in: rounded, filled with the panel colour, a
// thin border and a soft shadow, 14 inside.
class PanelCard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kRadius = 18;
    static constexpr int kMargin = 14;

    explicit PanelCard(QWidget *child = nullptr, QWidget *parent = nullptr);

    const QColor &fillColor() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Label colours of the panel's own texts; the fill follows the palette itself.
    virtual void applyLook(const DashboardPalette &palette);

private:
    QColor m_fill;
    QColor m_border;
};

class SectionTitle : public QFrame
{
    Q_OBJECT
public:
    SectionTitle(const QString &text, const QString &iconName, QWidget *parent = nullptr);
    // An icon of its own, drawn as it is.
    SectionTitle(const QString &text, const QIcon &icon, QWidget *parent = nullptr);

private:
    void build(const QString &text, ReportGlyph *glyph, QLabel *picture);
};

// A panel with an inbox icon and a message.
class EmptyPanel : public PanelCard
{
    Q_OBJECT
public:
    explicit EmptyPanel(const QString &message, QWidget *parent = nullptr);

    QString message() const;

private:
    QLabel *m_message;
};

// "Checking for updates…" while busy, "Some updates are unavailable…" with its retry when only a
// problem is left, else "Reports are ready…".
class ReportLoadStatus : public PanelCard
{
    Q_OBJECT
public:
    static const QColor kProblemColor;

    ReportLoadStatus(bool loading, bool updateFailed, std::function<void()> refresh, QWidget *parent = nullptr);

    QString text() const;
    ReportGlyph *glyph() const { return m_glyph; }
    // Null unless the retry is offered.
    QPushButton *retryButton() const { return m_retry; }

protected:
    void applyLook(const DashboardPalette &palette) override;

private:
    QLabel *m_text;
    ReportGlyph *m_glyph;
    QPushButton *m_retry = nullptr;
    bool m_problemIcon;
};

// The view chooser ("Explore this report"), the lesson history button and the filter note.
// Chips from a window width of 480, else a drop-down; the history button shares the title's line
// from 700 when the text scale leaves 14-point text below 20.
class NavigationCard : public PanelCard
{
    Q_OBJECT
public:
    static const QColor kSelectedChip;

    NavigationCard(const QString &segmentKey, std::function<void(const QString &)> onChange, bool filtered,
                   QWidget *lessonHistoryButton, QWidget *parent = nullptr);

    // The chip of a segment key, or null.
    QPushButton *segmentButton(const QString &key) const;
    QComboBox *dropDown() const { return m_dropDown; }
    bool usesDropDown() const { return m_narrow; }
    bool historyBesideTitle() const { return m_historyBeside; }
    QWidget *lessonHistoryButton() const { return m_history; }

protected:
    bool event(QEvent *event) override;
    void applyLook(const DashboardPalette &palette) override;

private:
    void arrange();

    QString m_segmentKey;
    QWidget *m_chips = nullptr;
    QComboBox *m_dropDown = nullptr;
    QPointer<QWidget> m_history;
    class QHBoxLayout *m_titleRow = nullptr;
    class QVBoxLayout *m_column = nullptr;
    bool m_narrow = false;
    bool m_historyBeside = false;
    bool m_arranged = false;
};

// An action chip: the icon in the tone, a bold label, a soft tinted fill. Without an action it is
// faded to 45 % and does not react.
class HeaderActionChip : public QPushButton
{
    Q_OBJECT
public:
    HeaderActionChip(const QIcon &icon, const QString &label, const QColor &tone, std::function<void()> action,
                     QWidget *parent = nullptr);

    bool hasAction() const { return bool(m_action); }
    const QColor &tone() const { return m_tone; }

private:
    void applyLook(const DashboardPalette &palette);

    QColor m_tone;
    QIcon m_icon;
    std::function<void()> m_action;
};

// A fully rounded badge with bold text; without given colours light blue and the main text colour.
class ValueBadge : public QLabel
{
    Q_OBJECT
public:
    explicit ValueBadge(const QString &text, std::optional<QColor> background = std::nullopt,
                        std::optional<QColor> foreground = std::nullopt, QWidget *parent = nullptr);

    const QColor &background() const { return m_background; }
    const QColor &foreground() const { return m_foreground; }

private:
    void applyLook(const DashboardPalette &palette);

    std::optional<QColor> m_givenBackground;
    std::optional<QColor> m_givenForeground;
    QColor m_background;
    QColor m_foreground;
};

// A filter pill: bold label; selected it shows a check and the teal highlight, the change moving
// over 180 ms (at once with reduced motion).
class TypeFilterPill : public QPushButton
{
    Q_OBJECT
public:
    static const QColor kHighlight;
    static constexpr int kAnimationMs = 180;

    TypeFilterPill(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // 0 unselected, 1 selected; between while the change moves.
    qreal selection() const { return m_selection; }
    int animationDuration() const;

private:
    void applyLook();

    bool m_selected;
    qreal m_selection;
    QVariantAnimation *m_animation = nullptr;
};

// "Type Filters": "Clear" (selected without a filter) and one pill per key.
class ResultTypeFilterBar : public QFrame
{
    Q_OBJECT
public:
    ResultTypeFilterBar(std::optional<QString> selected, std::function<void(std::optional<QString>)> onChange,
                        const QStringList &keys, const QStringList &labels, QWidget *parent = nullptr);

    // The pill of a key; "" names "Clear".
    TypeFilterPill *pill(const QString &key) const;
};
