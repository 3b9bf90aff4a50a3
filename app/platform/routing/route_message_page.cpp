/*
 * Shows an optional bold title at the top and one centred message, all built in the constructor.
 */
#include "platform/routing/route_message_page.h"

#include <QLabel>
#include <QVBoxLayout>

RouteMessagePage::RouteMessagePage(const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), m_title(title), m_message(message)
{
    setObjectName(QStringLiteral("RouteMessagePage"));
    auto *layout = new QVBoxLayout(this);
    if (!title.isEmpty()) {
        auto *header = new QLabel(title, this);
        header->setObjectName(QStringLiteral("pageTitle"));
        // Plain text, as for the message below, so markup in a passed string is shown literally.
        header->setTextFormat(Qt::PlainText);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        layout->addWidget(header);
    }
    // Equal stretches above and below keep the message in the middle of the space under the title.
    layout->addStretch();
    auto *text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("pageMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
}

#include "moc_route_message_page.cpp"
