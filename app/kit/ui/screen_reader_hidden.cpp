/*
 * Marks a widget with a dynamic property, which an accessibility factory looks up to answer for
 * that widget with an interface that reports it as invisible and without text.
 */
#include "kit/ui/screen_reader_hidden.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
const char *const kHiddenProperty = "kestrovaScreenReaderHidden";

class HiddenAccessibleWidget : public QAccessibleWidget
{
public:
    explicit HiddenAccessibleWidget(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State hidden = QAccessibleWidget::state();
        hidden.invisible = true;
        return hidden;
    }
    QString text(QAccessible::Text) const override { return QString(); }
};

QAccessibleInterface *hiddenAccessibleFactory(const QString &, QObject *object)
{
    // Returning null leaves the object to Qt's other factories, so an unmarked widget keeps its
    // usual interface.
    if (!object || !object->isWidgetType() || !object->property(kHiddenProperty).toBool())
        return nullptr;
    return new HiddenAccessibleWidget(static_cast<QWidget *>(object));
}
} // namespace

void hideFromScreenReaders(QWidget *widget)
{
    // A static initialiser runs once, so the factory is installed on the first call, however many
    // widgets are marked.
    static const bool installed = [] {
        QAccessible::installFactory(hiddenAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (widget)
        widget->setProperty(kHiddenProperty, true);
}

bool isHiddenFromScreenReaders(const QWidget *widget)
{
    return widget && widget->property(kHiddenProperty).toBool();
}
