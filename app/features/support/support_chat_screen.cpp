/*
 * Creates the support chat widget, which holds only an empty vertical layout, and shows it in a
 * popup under a fixed title.
 */
#include "features/support/support_chat_screen.h"

#include "ui/overlay_sheet.h"

#include <QVBoxLayout>

const QString SupportChatScreen::kTitle = QStringLiteral("Help & support");

SupportChatScreen::SupportChatScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("support-chat-screen"));
    new QVBoxLayout(this);
}

OverlaySheet *SupportChatScreen::open(QWidget *from)
{
    return OverlaySheet::showPopup(from, new SupportChatScreen(), kTitle);
}

#include "moc_support_chat_screen.cpp"
