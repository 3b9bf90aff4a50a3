#include "features/diraziru/zaz_backdrop.h"

#include "features/diraziru/zaz_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

ZazBackdrop::ZazBackdrop(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZazBackdrop"));
    QFont text = zazFont(15, false, this);
    setFont(text);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // GALAXY BACKDROP GOES HERE: the light galaxy backdrop of the arcade's missions
    // (zoralune::ZoraluneBackdrop(child, expedition "hangman", light)) wraps `child` in this place
    // once it is on main; until then the page is painted with a plain light sky below.
    if (child)
        layout->addWidget(child);
}

void ZazBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0xF4, 0xFB, 0xF7));
    sky.setColorAt(1, QColor(0xE6, 0xF4, 0xEC));
    painter.fillRect(rect(), sky);
}

#include "moc_zaz_backdrop.cpp"
