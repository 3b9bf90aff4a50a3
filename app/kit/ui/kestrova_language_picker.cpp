/*
 * Shows the language in force and passes a menu choice to the surrounding scope, without changing
 * its own state directly. The scope answers a real change with a language event, which comes back
 * through event() to refresh(), so label, tooltip and check mark follow the scope however the
 * change was made.
 */
#include "kit/ui/kestrova_language_picker.h"

#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QIcon>
#include <QMenu>

KestrovaLanguagePicker::KestrovaLanguagePicker(QWidget *parent)
    : QToolButton(parent), m_choices(new QActionGroup(this))
{
    setObjectName(QStringLiteral("kestrova-language-picker"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(QIcon(QStringLiteral(":/assets/images/icons/language.svg")));
    setIconSize(QSize(18, 18));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // The selector matches the object name set above, so the two must change together.
    setStyleSheet(QStringLiteral("QToolButton#kestrova-language-picker { border: 1px solid palette(mid);"
                                 " border-radius: 16px; padding: 4px 8px 4px 10px; }"));

    auto *menu = new QMenu(this);
    const std::pair<const char *, const char *> choices[] = {{"English", "en"}, {"Afrikaans", "af"}};
    for (const auto &[label, code] : choices) {
        QAction *action = menu->addAction(QString::fromLatin1(label));
        action->setData(QString::fromLatin1(code));
        action->setCheckable(true);
        m_choices->addAction(action);
    }
    m_choices->setExclusive(true);
    // This signal comes from activating an action, not from setChecked(), so refresh() can move
    // the check mark without selecting a language again.
    connect(m_choices, &QActionGroup::triggered, this, [this](QAction *action) {
        KestrovaLanguageScope::select(this, action->data().toString());
    });
    setMenu(menu);
    refresh();
}

bool KestrovaLanguagePicker::event(QEvent *event)
{
    if (KestrovaLanguageScope::changesLanguageOf(event))
        refresh();
    return QToolButton::event(event);
}

// Without a scope above, the language comes from the widget's locale. The group is exclusive, so
// checking the matching action unchecks the other.
void KestrovaLanguagePicker::refresh()
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_language = copy.language();
    setText(m_language.toUpper());
    setToolTip(copy.text(QStringLiteral("language")));
    for (QAction *action : m_choices->actions())
        action->setChecked(action->data().toString() == m_language);
}

#include "moc_kestrova_language_picker.cpp"
