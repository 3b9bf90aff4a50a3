#include "ui/placeholder_page.h"

#include "core/routing/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const char *const kPlaceholderProperty = "kestrovaPlaceholderPage";

void closePage(QWidget *page)
{
    if (Navigator *navigator = Navigator::of(page))
        navigator->maybePop();
}
} // namespace

void PlaceholderPage::frame(QWidget *page, const QString &title)
{
    page->setProperty(kPlaceholderProperty, true);
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    QObject::connect(back, &QToolButton::clicked, page, [page] { closePage(page); });
    bar->addWidget(back);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    bar->addWidget(heading, 1);
    layout->addLayout(bar);
    layout->addStretch();
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // The page is hidden while covered, and a hidden page's shortcut does not fire.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, page, [page] { closePage(page); });
}

bool PlaceholderPage::isPlaceholder(const QWidget *page)
{
    return page && page->property(kPlaceholderProperty).toBool();
}
