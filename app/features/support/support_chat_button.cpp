/*
 * Sets up a flat push button with an icon and a hand cursor.
 */
#include "features/support/support_chat_button.h"

#include "features/support/support_chat_screen.h"

#include <QIcon>

SupportChatButton::SupportChatButton(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("support-chat-button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(QIcon(QStringLiteral(":/assets/images/icons/support.svg")));
    setText(QStringLiteral("Help && support")); // "&&": a lone "&" would mark a shortcut key
    // The button is also the widget the chat opens from, and the connection ends when it is
    // destroyed.
    connect(this, &QPushButton::clicked, this, [this] { SupportChatScreen::open(this); });
}

#include "moc_support_chat_button.cpp"
