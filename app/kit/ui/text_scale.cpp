/*
 * Stores the factor as a dynamic property and looks it up through the parents, so one value covers
 * a subtree unless a nearer widget sets its own.
 */
#include "kit/ui/text_scale.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char *kProperty = "kestrovaTextScaleFactor";
}

double textScaleFactor(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        const QVariant value = at->property(kProperty);
        if (value.isValid())
            return value.toDouble();
    }
    return 1.0;
}

void setTextScaleFactor(QWidget *widget, double factor)
{
    widget->setProperty(kProperty, factor);
}
