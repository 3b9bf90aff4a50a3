#pragma once

#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QBoxLayout;
class QPushButton;
class QVariantAnimation;
class ZoriPressScale;
class QVBoxLayout;

// The small parts of the family pages. Every text from data is shown as plain text.

// Applies the Zori look and puts `child` on the family backdrop.
class ParentSurface : public QWidget
{
    Q_OBJECT
public:
    explicit ParentSurface(QWidget *child, QWidget *parent = nullptr);
};

// A card with corners of 26, `inset` inside, tinted from `accent` at 6 % down to the surface and
// bordered in the accent at 19 %.
class ZoriPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kRadius = 26;

    explicit ZoriPanel(QWidget *child, const QColor &accent = QColor::fromRgba(ZoriColour::accent), int inset = 18,
                       QWidget *parent = nullptr);

    QColor accent() const { return m_accent; }
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QVBoxLayout *m_column;
};

// A section heading (an accessible heading) with an optional text button, "See all" unless
// named; the button goes under the title above text scale 1.4 below 480 wide.
class ZoriSection : public QWidget
{
    Q_OBJECT
public:
    ZoriSection(const QString &title, const QString &actionLabel = QString(), std::function<void()> onAction = {},
                QWidget *parent = nullptr);

    QLabel *heading() const { return m_heading; }
    QPushButton *actionButton() const { return m_action; }
    bool stacked() const;
    static bool stacksAt(int width, double textScale) { return textScale > 1.4 && width < 480; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();

    QLabel *m_heading;
    QPushButton *m_action = nullptr;
    QBoxLayout *m_row;
};

// An information notice tinted light blue; screen readers hear it when it is shown or changes.
class ZoriNotice : public QFrame
{
    Q_OBJECT
public:
    explicit ZoriNotice(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);

Q_SIGNALS:
    // Sent with each announcement to assistive technology.
    void announced(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void announce();

    QLabel *m_text;
};

// An empty state: a Zori panel with the icon, a bold title and a line of text; no action.
class ZoriEmpty : public ZoriPanel
{
    Q_OBJECT
public:
    ZoriEmpty(const QString &title, const QString &message, const QIcon &icon, QWidget *parent = nullptr);
};

// A row that leads to another page: one button named by its title.
class ZoriDestination : public QAbstractButton
{
    Q_OBJECT
public:
    ZoriDestination(const QString &title, const QString &subtitle, const QIcon &icon, const QColor &accent,
                    std::function<void()> onTap, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoriPanel *m_panel;
};

// A round choice button (the player chooser): named by its label, selected state, enabled only with
// an action; it shrinks to 94 % while pressed.
class ZoriOrb : public QAbstractButton
{
    Q_OBJECT
public:
    ZoriOrb(const QIcon &icon, const QString &label, const QColor &accent, bool selected, int size,
            std::function<void()> onTap = {}, QWidget *avatar = nullptr, QWidget *parent = nullptr);

    qreal pressScale() const;
    // 1 when fully selected, 0 when not; moves over the selection animation.
    qreal selection() const { return m_selection; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void animateSelection(qreal to);

    QIcon m_icon;
    QColor m_accent;
    bool m_selected;
    int m_size;
    QWidget *m_avatar;
    qreal m_selection;
    ZoriPressScale *m_press;
    QVariantAnimation *m_select;
};

// The Zori emblem, decorative.
class ZoriCoin : public QWidget
{
    Q_OBJECT
public:
    explicit ZoriCoin(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// The world a text belongs to: "Zoralune · Revez" or "Family Solar System · Reduz".
class ZoriWorldLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ZoriWorldLabel(bool revezWorld, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_text;
};
