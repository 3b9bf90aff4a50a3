#pragma once

// A navigator with a home page to push check pages onto, and finders for what a person sees.

#include "await_task.h"

#include "core/async.h"
#include "platform/routing/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

namespace check_screens {

class Host
{
public:
    Host()
    {
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) {
                                                                  return new QWidget;
                                                              }}},
                                                  QStringLiteral("/"));
        m_navigator->resize(720, 900);
        m_navigator->show();
    }

    Navigator &navigator() { return *m_navigator; }

    // Pushes `page`; the returned result completes when it closes.
    SharedResult<QVariant> push(QWidget *page)
    {
        SharedResult<QVariant> closed;
        feedSharedResult<QVariant>(m_navigator->push(page), closed);
        QCoreApplication::processEvents();
        return closed;
    }

    QWidget *top() const { return m_navigator->topPage(); }

private:
    std::unique_ptr<Navigator> m_navigator;
};

inline bool shown(const QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

// The shown button with exactly this text (or tooltip), else null.
inline QAbstractButton *button(const QWidget *root, const QString &text)
{
    for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>()) {
        if (shown(candidate) && (candidate->text() == text || candidate->toolTip() == text))
            return candidate;
    }
    return nullptr;
}

inline QAbstractButton *named(const QWidget *root, const QString &objectName)
{
    for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>(objectName)) {
        if (shown(candidate))
            return candidate;
    }
    return nullptr;
}

// The texts of every shown label, in creation order.
inline QStringList texts(const QWidget *root)
{
    QStringList all;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (shown(label) && !label->text().isEmpty())
            all.append(label->text());
    }
    return all;
}

inline const QLabel *label(const QWidget *root, const QString &objectName)
{
    for (const QLabel *candidate : root->findChildren<QLabel *>(objectName)) {
        if (shown(candidate))
            return candidate;
    }
    return nullptr;
}

// Clicks the shown, enabled button with this text; fails the test when there is none.
inline bool click(const QWidget *root, const QString &text)
{
    QAbstractButton *target = button(root, text);
    if (!target || !target->isEnabled())
        return false;
    QTest::mouseClick(target, Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}

} // namespace check_screens
