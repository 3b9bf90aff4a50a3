#include "kit/ui/input_guard.h"

#include "core/logging.h"
#include "kit/ui/check_box_look.h"
#include "kit/ui/popup_look.h"
#include "kit/ui/scroll_bar_look.h"
#include "kit/ui/surface_look.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QWidget>

namespace {
QPointer<InputGuard> &guard()
{
    static QPointer<InputGuard> s_guard;
    return s_guard;
}

QStringList &refused()
{
    static QStringList s_refused;
    return s_refused;
}

// The value control that `widget` belongs to (itself, or the spin box around its line edit),
// within `widget`'s window; null for any other widget.
QWidget *valueControlOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (InputGuard::takesWheelForValue(at))
            return at;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

bool holdsFocus(const QWidget *control)
{
    const QWidget *focus = QApplication::focusWidget();
    return control->hasFocus() || (focus && control->isAncestorOf(focus));
}
} // namespace

InputGuard::InputGuard(QObject *parent) : QObject(parent) {}

void InputGuard::install()
{
    if (guard() || !qApp)
        return;
    guard() = new InputGuard(qApp);
    qApp->installEventFilter(guard());
}

void InputGuard::uninstallForTesting()
{
    delete guard().data();
}

bool InputGuard::installed()
{
    return !guard().isNull();
}

bool InputGuard::takesWheelForValue(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || (qobject_cast<const QAbstractSlider *>(widget) && !widget->inherits("QScrollBar"));
}

bool InputGuard::styleSheetNameAccepted(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
    return plain.match(name).hasMatch();
}

QString InputGuard::styleSheetName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('-');
    }
    if (safe.isEmpty() || safe.front().isDigit() || safe.front() == QLatin1Char('-'))
        safe.prepend(QLatin1Char('n'));
    return safe;
}

QStringList InputGuard::refusedNames()
{
    return refused();
}

bool InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            break;
        // Qt gives a wheel-focus widget focus before it sees the wheel; such a control takes focus
        // from a click or Tab only.
        if (takesWheelForValue(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        // A dialog is polished as it is first shown, before what it holds is shown and painted (a
        // calendar's month bar copies its colours when it first paints).
        giveDialogItsLook(widget);
        const QString name = widget->objectName();
        if (!name.isEmpty() && !styleSheetNameAccepted(name) && widget->styleSheet().contains(QLatin1Char('#') + name)) {
            qCWarning(lcStartup).noquote() << "[kit] style sheet names" << name
                                           << "which a selector cannot hold; its rule is dropped: name it with InputGuard::styleSheetName";
            if (!refused().contains(name))
                refused().append(name);
        }
        break;
    }
    case QEvent::Show:
        if (watched->isWidgetType()) {
            givePopupItsLook(static_cast<QWidget *>(watched));
            giveScrollBarItsLook(static_cast<QWidget *>(watched));
            giveCheckBoxItsLook(static_cast<QWidget *>(watched));
            giveDialogItsLook(static_cast<QWidget *>(watched));
            giveSymbolButtonItsPageLook(static_cast<QWidget *>(watched));
        }
        break;
    case QEvent::StyleChange:
        // A dialog its screen styles after all is the screen's to style.
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            withdrawSurfaceLook(dialog);
        break;
    case QEvent::PaletteChange:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isVisible()) {
            giveScrollBarItsLook(static_cast<QWidget *>(watched));
            giveCheckBoxItsLook(static_cast<QWidget *>(watched));
        }
        break;
    case QEvent::Wheel: {
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *control = widget ? valueControlOf(widget) : nullptr;
        if (!control || holdsFocus(control))
            break;
        // The page around the control scrolls instead: the wheel goes on to the first parent
        // that is no value control, at the same place on the screen.
        auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *page = control->parentWidget();
        while (page && !page->isWindow() && valueControlOf(page))
            page = page->parentWidget();
        if (!page || control->isWindow()) {
            event->ignore();
            return true;
        }
        // Handed up the parents as Qt hands an unaccepted wheel, until one takes it.
        for (QWidget *at = page; at; at = at->parentWidget()) {
            QWheelEvent step(at->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                             wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                             wheel->source());
            step.setTimestamp(wheel->timestamp());
            step.ignore();
            QCoreApplication::sendEvent(at, &step);
            if (step.isAccepted() || at->isWindow())
                break;
        }
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_input_guard.cpp"
