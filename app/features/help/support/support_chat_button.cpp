/*
 * Shows a flat, language-aware help button whose click starts openChat(), a coroutine that puts a
 * new SupportChatScreen into the popup dialog and waits there until that dialog is done.
 */
#include "features/help/support/support_chat_button.h"

#include "core/error_zone.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_help_popup.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"

#include <QIcon>

SupportChatButton::SupportChatButton(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("open-support-chat"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(QIcon(QStringLiteral(":/assets/images/icons/support.svg")));
    LanguageReread::text(this, [this] { return literalAmpersands(FamilyCopy::of(this).text(QStringLiteral("Help & support"))); });
    connect(this, &QPushButton::clicked, this, [this] { ErrorZone::launch(openChat(this), this); });
}

QCoro::Task<> SupportChatButton::openChat(QWidget *from)
{
    co_await showYarlaPopupDialog(from, [](YarlaPopupDialog *dialog) -> QWidget * {
        auto *chat = new SupportChatScreen(false, true);
        // The screen only signals that it wants to close. The dialog does the closing, with an
        // empty QVariant because the chat has no result to hand back.
        QObject::connect(chat, &SupportChatScreen::closeRequested, dialog, [dialog] { dialog->closeWith(QVariant()); });
        return chat;
    });
}

#include "moc_support_chat_button.cpp"
