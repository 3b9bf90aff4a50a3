#pragma once

#include <QPushButton>

// "Help & support": opens the support chat in the assistant's popup.
class SupportChatButton : public QPushButton
{
    Q_OBJECT
public:
    explicit SupportChatButton(QWidget *parent = nullptr);
};
