#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// A layout that keeps its items in a list and places them in one `arrange` pass, which also
// answers its height for a given width. Subclasses give the arrangement and their size hints.
class ArrangedLayout : public QLayout
{
public:
    explicit ArrangedLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~ArrangedLayout() override
    {
        while (QLayoutItem *item = ArrangedLayout::takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

protected:
    // Places the items inside `rect` when `place` is set; answers the height they take.
    virtual int arrange(const QRect &rect, bool place) const = 0;
    const QList<QLayoutItem *> &items() const { return m_items; }

private:
    QList<QLayoutItem *> m_items;
};
