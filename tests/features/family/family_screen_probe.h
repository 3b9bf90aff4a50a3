#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

// Looks for what a family screen shows now. Widgets of an earlier drawing linger hidden until
// their deferred deletion, so only those visible within `root` count.
namespace family_probe {

// The visible button whose text or accessible name is `text`.
inline QAbstractButton *button(QWidget *root, const QString &text)
{
    for (QAbstractButton *found : root->findChildren<QAbstractButton *>())
        if (found->isVisibleTo(root) && (found->text() == text || found->accessibleName() == text))
            return found;
    return nullptr;
}

// Whether a visible label or button of `root` reads `text`.
inline bool shows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return button(root, text) != nullptr;
}

// The visible widget of type W named `name`.
template<typename W>
W *named(QWidget *root, const QString &name)
{
    for (W *found : root->findChildren<W *>(name))
        if (found->isVisibleTo(root))
            return found;
    return nullptr;
}

} // namespace family_probe
