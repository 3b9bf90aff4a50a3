/*
 * Gives the game's screens a common look and moves them about on the Navigator's page stack.
 * frame() builds the page and attaches an event filter that keeps the back control in step with
 * the stack. The three moves find the Navigator from a widget inside a page and do nothing without
 * one; replaceWith() and goBackTo() also require that page to be on top, so a call from a covered
 * page can't disturb the pages above it.
 */
#include "features/arcade/rocket_run/rocket_run_page.h"

#include "core/error_zone.h"
#include "features/services/game_kit/common/mission_page.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/look_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace rocket_run_page_detail {

// The index of the navigator entry that holds `widget`, or -1.
qsizetype entryIndex(const Navigator &navigator, const QWidget *widget)
{
    const QList<QWidget *> pages = navigator.pages();
    // An entry counts when it is the widget itself or one of its ancestors, so a button deep in a
    // page finds that page's index. Null entries are skipped.
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i) && (pages.at(i) == widget || pages.at(i)->isAncestorOf(widget)))
            return i;
    return -1;
}

// Shows the back control only while a page lies below: the last page has nowhere to go back to.
class BackWhenBelow : public QObject
{
public:
    BackWhenBelow(QWidget *page, QToolButton *back) : QObject(page), m_page(page), m_back(back)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The Navigator is looked up at show time because frame() runs while the page is being
        // constructed, when it need not be in the stack yet. The comparison with m_navigator keeps
        // a page that is shown again from connecting twice.
        if (watched == m_page && event->type() == QEvent::Show) {
            Navigator *navigator = Navigator::of(m_page);
            if (navigator && navigator != m_navigator) {
                m_navigator = navigator;
                connect(navigator, &Navigator::stackChanged, this, &BackWhenBelow::update);
            }
            update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void update()
    {
        // Index 0 is the bottom page and -1 means the page is not in the stack; both hide the
        // control.
        if (m_back && m_navigator)
            m_back->setVisible(entryIndex(*m_navigator, m_page) > 0);
    }

    QWidget *m_page;
    // Guarded, since the button also belongs to the page and may be deleted before this filter.
    QPointer<QToolButton> m_back;
    QPointer<Navigator> m_navigator;
};

} // namespace rocket_run_page_detail

namespace rocket_run_page {

QVBoxLayout *frame(QWidget *page, const QString &title)
{
    QLabel *heading = nullptr;
    QVBoxLayout *layout = mission_page::frame(page, title, &heading);
    // The object name limits the background to the page itself, so child widgets don't repeat the
    // gradient. Callers must set the name before they call frame().
    page->setStyleSheet(
        lookSheet(QStringLiteral(
                      "QWidget#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %arcade.missionDeep%, "
                      "stop:0.55 %arcade.runSkyMiddle%, stop:1 %arcade.runSkyBottom%); }"))
            .arg(page->objectName()));
    layout->setContentsMargins(16, 12, 16, 16);
    if (title.isEmpty()) {
        heading->hide();
        // The back control keeps to the left without a title beside it.
        if (auto *bar = qobject_cast<QHBoxLayout *>(layout->itemAt(0)->layout()))
            bar->addStretch(1);
    }
    if (auto *back = page->findChild<QToolButton *>(QStringLiteral("pageBack"))) {
        back->setStyleSheet(
            lookSheet(QStringLiteral("QToolButton { color: white; background: %arcade.text/0.10%; border: none; "
                                     "border-radius: 16px; min-width: 32px; min-height: 32px; }"
                                     "QToolButton:hover { background: %arcade.text/0.22%; }")));
        new rocket_run_page_detail::BackWhenBelow(page, back);
    }
    return layout;
}

QPushButton *button(const QString &text, QWidget *parent, bool primary)
{
    // Qt reads a single & in button text as a shortcut mark and would not draw it.
    auto *button = new QPushButton(literalAmpersands(text), parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setStyleSheet(
        primary ? lookSheet(QStringLiteral("QPushButton { color: %arcade.onMissionCyan%; background: "
                                           "%arcade.missionCyan%; border: none; border-radius: 12px; "
                                           "padding: 8px 20px; font-weight: 700; font-size: 16px; }"
                                           "QPushButton:hover { background: %arcade.missionCyanHover%; }"
                                           "QPushButton:focus { border: 2px solid %arcade.text%; }"))
                : lookSheet(QStringLiteral("QPushButton { color: %arcade.text%; background: %arcade.text/0.10%; "
                                           "border: 1px solid %arcade.text/0.35%; border-radius: 12px; "
                                           "padding: 8px 20px; font-size: 16px; }"
                                           "QPushButton:hover { background: %arcade.text/0.20%; }"
                                           "QPushButton:focus { border: 2px solid %arcade.missionCyan%; }")));
    return button;
}

void open(QWidget *from, const QString &route)
{
    if (Navigator *navigator = Navigator::of(from))
        ErrorZone::launch(navigator->pushNamed(route));
}

void replaceWith(QWidget *from, const QString &route)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // The page of `from` is the top one whenever one of its buttons is pressed.
    if (rocket_run_page_detail::entryIndex(*navigator, from) == navigator->depth() - 1)
        navigator->replaceNamed(route);
}

void goBackTo(QWidget *from, const QString &route)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    const qsizetype own = rocket_run_page_detail::entryIndex(*navigator, from);
    if (own != navigator->depth() - 1)
        return;
    const QList<QWidget *> pages = navigator->pages();
    // Searches downwards, so the nearest page with the route wins. From index 2 of /rocket_run,
    // /rocket_run/levels, /rocket_run/results, a return to /rocket_run passes index 1, stops at 0
    // and pops twice.
    for (qsizetype below = own - 1; below >= 0; --below) {
        if (navigator->settingsOf(pages.at(below)).name != route)
            continue;
        // Relies on pop() lowering depth() before it returns. The popped pages include the one
        // `from` belongs to, so `from` must not be used after this loop.
        while (navigator->depth() - 1 > below)
            navigator->pop();
        return;
    }
    navigator->replaceNamed(route);
}

} // namespace rocket_run_page
