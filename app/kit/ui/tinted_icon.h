#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

// `icon` at `side` × `side` (at the screen's pixel ratio) drawn in one flat colour: its shape kept,
// every drawn pixel filled with `colour`. Null when the icon has no picture.
inline QPixmap tintedIconPixmap(const QIcon &icon, int side, const QColor &colour, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

// Gives `button` `icon` drawn in its text colour, and draws it again whenever that colour changes
// (the button moved onto a dark page, the look switched), so a dark symbol never stands unseen on a
// dark page.
inline void setTextTintedIcon(QAbstractButton *button, const QIcon &icon)
{
    class Tint : public QObject
    {
    public:
        Tint(QAbstractButton *button, QIcon icon) : QObject(button), m_button(button), m_icon(std::move(icon)) { apply(); }
        void setSource(QIcon icon)
        {
            m_icon = std::move(icon);
            apply();
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_button
                && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
                    || event->type() == QEvent::Show || event->type() == QEvent::EnabledChange
                    || event->type() == QEvent::ParentChange))
                apply();
            return false;
        }

    private:
        void apply()
        {
            // Read once the button is polished: a look's style sheet names a tool button's colour.
            const QColor colour = m_button->palette().color(m_button->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                            m_button->foregroundRole());
            if (colour == m_drawn && !m_button->icon().isNull())
                return;
            m_drawn = colour;
            const int side = std::max(m_button->iconSize().width(), m_button->iconSize().height());
            QIcon tinted;
            for (const qreal ratio : {1.0, 2.0}) {
                QPixmap pixmap = tintedIconPixmap(m_icon, side, colour, ratio);
                if (!pixmap.isNull()) {
                    pixmap.setDevicePixelRatio(ratio);
                    tinted.addPixmap(pixmap);
                }
            }
            m_button->setIcon(tinted);
        }

        QAbstractButton *m_button;
        QIcon m_icon;
        QColor m_drawn;
    };
    if (!button)
        return;
    // A look names the colour of the buttons it finds marked so.
    button->setProperty("kitTintedIcon", true);
    for (QObject *child : button->children()) {
        if (auto *tint = dynamic_cast<Tint *>(child)) {
            tint->setSource(icon);
            return;
        }
    }
    button->installEventFilter(new Tint(button, icon));
}
