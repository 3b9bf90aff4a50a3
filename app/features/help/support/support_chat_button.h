#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

// "Help & support": opens the standalone support chat in the assistant's popup.
class SupportChatButton : public QPushButton
{
    Q_OBJECT
public:
    explicit SupportChatButton(QWidget *parent = nullptr);

    // The chat over the window of `from`; ends when "Close help" closed it.
    static QCoro::Task<> openChat(QWidget *from);
};
