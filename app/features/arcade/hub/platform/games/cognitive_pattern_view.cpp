/*
 * Shows a cognitive pattern as a fixed square widget, handing all drawing to the painter it holds
 * and giving assistive technology a graphic with a spoken description.
 */
#include "features/arcade/hub/platform/games/cognitive_pattern_view.h"

#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {
QAccessibleInterface *cognitivePatternAccessible(const QString &className, QObject *object)
{
    // Null declines the object, so Qt can go on to its other accessibility factories.
    if (className != QLatin1String("CognitivePatternView") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
}
} // namespace

CognitivePatternView::CognitivePatternView(const QString &reference, const QString &language, int side,
                                           QWidget *parent)
    : QWidget(parent), m_painter(reference)
{
    // The static's initialiser runs once per process, so later views don't install the factory
    // again.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(cognitivePatternAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFixedSize(side, side);
    setAccessibleName(CognitivePattern::describe(reference, language));
}

void CognitivePatternView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, QRectF(rect()));
}
