/*
 * Lays out the shared frame of the check pages and swaps the body inside it. build fills the page
 * and hands back the back button, the title and the panel layout; replaceBody then works on that
 * layout whenever the page has something new to show. The header stays outside the scroll area, so
 * it remains in view while the panel scrolls.
 */
#include "features/arcade/hub/platform/assessments/check_page.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/see_through_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

CheckPageFrame CheckPageFrame::build(QWidget *page, const QString &backLabel, const QString &title,
                                     std::function<void()> onBack, int maxWidth)
{
    CheckPageFrame frame;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    frame.back = new SpaceIconButton(LessonIcons::arrowBack(check_page::kText), backLabel, std::move(onBack), content);
    frame.back->setAccessibleName(backLabel);
    header->addWidget(frame.back);
    frame.title = check_page::text(title, content, 26, true);
    header->addWidget(frame.title, 1);
    column->addLayout(header);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *centre = new QWidget;
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    auto *panelContent = new QWidget;
    frame.panelLayout = new QVBoxLayout(panelContent);
    frame.panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new SpacePanel(panelContent, 20);
    panel->setMaximumWidth(maxWidth);
    // The panel's stretch of 100 against 0 on both sides lets it take the width first. Once it
    // reaches its maximum width, the two side stretches share the rest and keep it centred.
    centreRow->addStretch();
    centreRow->addWidget(panel, 100);
    centreRow->addStretch();
    setSeeThroughPage(scroll, centre);
    column->addWidget(scroll, 1);

    auto *root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(content, RevezWallet{}));
    return frame;
}

void CheckPageFrame::replaceBody(QPointer<QWidget> &body, QWidget *next) const
{
    // The call may come from a button inside the old body, and deleting that body at once would
    // destroy the button while its click is still being handled. Hiding it frees its space in the
    // layout until the deferred deletion runs.
    if (body) {
        body->hide();
        body->deleteLater();
    }
    body = next;
    panelLayout->addWidget(next);
    next->show();
}

QLabel *check_page::text(const QString &text, QWidget *parent, int pixelSize, bool bold, const QString &objectName,
                         const QColor &colour)
{
    QLabel *label = zoraluneText(text, parent, pixelSize, bold, colour);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}
