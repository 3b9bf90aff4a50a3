#include "features/services/game_kit/common/mission_page.h"

#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/lesson/lesson_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace mission_page {

QVBoxLayout *frame(QWidget *page, const QString &title, QLabel **titleLabel)
{
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(
        lookSheet(QStringLiteral("QWidget#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                                 "%arcade.missionPageTop%, stop:1 %arcade.missionPageBottom%); }")
                      .arg(page->objectName())));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("pageBack"));
    // The program's arrow in the page's words' colour: the platform drew its arrow on a light square.
    back->setIcon(LessonIcons::arrowBack(QColor::fromRgba(ArcadeColour::text)));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    const auto close = [page] {
        if (Navigator *navigator = Navigator::of(page))
            navigator->maybePop();
    };
    QObject::connect(back, &QToolButton::clicked, page, close);
    bar->addWidget(back);
    QLabel *heading = text(title, page, 20, true, lookSheet(QStringLiteral("%arcade.text%")));
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setWordWrap(false);
    bar->addWidget(heading, 1);
    layout->addLayout(bar);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, page, close);
    if (titleLabel)
        *titleLabel = heading;
    return layout;
}

void whenClosed(QWidget *page, std::function<void()> onClose)
{
    auto once = std::make_shared<std::function<void()>>(std::move(onClose));
    const auto run = [once] {
        if (*once) {
            const auto fn = std::move(*once);
            *once = nullptr;
            fn();
        }
    };
    if (Navigator *navigator = Navigator::of(page)) {
        QPointer<QWidget> watched(page);
        QObject::connect(navigator, &Navigator::stackChanged, page, [watched, run] {
            if (watched && !Navigator::isMounted(watched))
                run();
        });
    }
}

QLabel *text(const QString &text, QWidget *parent, int pixelSize, bool bold, const QString &colour)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return label;
}

} // namespace mission_page
