#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

// Program-wide rules for what a person does with the mouse, installed once on the application:
// - a drop-down, spin box or slider without keyboard focus leaves the wheel to the page around it,
//   so scrolling a form never changes a value (a click or Tab gives it focus, then the wheel works);
// - a widget whose own style sheet names it by an object name Qt cannot read in a selector (one
//   holding ":", which Qt takes for a pseudo-state) is refused: logged and counted, the rule would
//   be dropped without a word;
// - a drop-down's opened list or a calendar that would choose in colours nobody can read (the
//   platform's highlight under white words) takes the colours of its look (kit/ui/popup_look.h),
//   so no screen that makes one can forget them;
// - a scroll bar over a dark page is drawn dark (kit/ui/scroll_bar_look.h), a check box's box
//   outlined so it shows (kit/ui/check_box_look.h);
// - a dialog window nobody styled takes the dark look of the page it opens over instead of the
//   platform's light grey, and so does a symbol button nobody styled on a dark page instead of the
//   platform's light square (kit/ui/surface_look.h).
class InputGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the guard on the running application (once; later calls do nothing).
    static void install();
    static bool installed();
    // Tests: the program without the guard, to show what it mends.
    static void uninstallForTesting();

    // Whether `widget` is a control whose value the wheel changes.
    static bool takesWheelForValue(const QWidget *widget);
    // Whether `name` can stand after "#" in a style sheet selector.
    static bool styleSheetNameAccepted(const QString &name);
    // `name` with every character a selector cannot hold replaced by "-".
    static QString styleSheetName(const QString &name);
    // The object names refused since the start (tests read it).
    static QStringList refusedNames();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputGuard(QObject *parent);
};
