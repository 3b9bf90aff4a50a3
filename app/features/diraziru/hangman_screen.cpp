/*
 * Shows a placeholder and, when first shown, reads the arguments of its route into its properties;
 * before that, and without a navigator, they stay empty.
 */
#include "features/diraziru/hangman_screen.h"

#include "platform/routing/navigator.h"
#include "ui/placeholder_page.h"

#include <QJsonObject>

HangmanScreen::HangmanScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HangmanScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Hangman"));
}

void HangmanScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_read)
        return;
    m_read = true;
    const Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const QVariant arguments = navigator->settingsOf(this).arguments;
    // Arguments may come as a JSON object or as a variant map. Other types give an empty map, and
    // so empty properties.
    const QVariantMap map = arguments.typeId() == QMetaType::QJsonObject ? arguments.toJsonObject().toVariantMap()
                                                                         : arguments.toMap();
    m_hangmanPath = map.value(QStringLiteral("hangmanPath")).toString();
    m_student = map.value(QStringLiteral("student"));
    m_level = map.value(QStringLiteral("level"));
}

#include "moc_hangman_screen.cpp"
