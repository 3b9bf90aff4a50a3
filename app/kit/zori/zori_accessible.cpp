/*
 * Marks widgets through dynamic properties and turns those marks into accessibility interfaces.
 * The mark functions install one factory and set the properties. Qt runs the factory when an
 * interface for an object is first asked for and then keeps the result, so a mark has to be in
 * place before that first request. The selected flag is different: state() reads it afresh at each
 * query, so marking a button again changes what is reported.
 */
#include "kit/zori/zori_accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "kit/ui/screen_reader_hidden.h"

namespace {
const char *const kSelectableProperty = "zoriSelectable";
const char *const kSelectedProperty = "zoriSelected";
const char *const kHeadingProperty = "zoriHeading";

class ZoriSelectableAccessible : public QAccessibleWidget
{
public:
    explicit ZoriSelectableAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = widget()->property(kSelectedProperty).toBool();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // An accessible name set on the widget wins; the button's caption is the fallback. The
        // cast relies on the selectable mark being put on a QAbstractButton, which
        // markSelectableButton's parameter type ensures.
        if (kind == QAccessible::Name && text.isEmpty())
            text = static_cast<QAbstractButton *>(widget())->text();
        return text;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *zoriKitAccessibleFactory(const QString &, QObject *object)
{
    // Returning null declines the object and lets Qt try the other installed factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Tested before the heading mark, so a widget carrying both is exposed as a button.
    if (widget->property(kSelectableProperty).toBool())
        return new ZoriSelectableAccessible(widget);
    if (widget->property(kHeadingProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Heading);
    return nullptr;
}

void installZoriKitFactory()
{
    // The static initialiser runs once, however many widgets are marked, so the factory is not
    // installed again by each call.
    static const bool installed = [] {
        QAccessible::installFactory(zoriKitAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

void markSelectableButton(QAbstractButton *button, bool selected)
{
    installZoriKitFactory();
    button->setProperty(kSelectableProperty, true);
    button->setProperty(kSelectedProperty, selected);
}

bool isMarkedSelected(const QAbstractButton *button)
{
    return button && button->property(kSelectedProperty).toBool();
}

void markHeading(QLabel *label)
{
    installZoriKitFactory();
    label->setProperty(kHeadingProperty, true);
}

void markDecorativeParts(std::initializer_list<QWidget *> parts)
{
    for (QWidget *part : parts) {
        if (!part)
            continue;
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(part);
    }
}
