#pragma once

#include <QWidget>

class OverlaySheet;

// The support chat, shown in the assistant's popup.
class SupportChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SupportChatScreen(QWidget *parent = nullptr);

    static const QString kTitle;

    // Opens the chat in the assistant's popup over the pages around `from`.
    static OverlaySheet *open(QWidget *from);
};
