/*
 * Wraps one child in a borderless layout and serves as a language scope that code further down
 * finds by climbing the parent chain.
 */
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

ArcadeInterfaceLanguage::ArcadeInterfaceLanguage(const QString &code, QWidget *child, QWidget *parent)
    : QWidget(parent), m_code(code), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void ArcadeInterfaceLanguage::setCode(const QString &code)
{
    if (code == m_code)
        return;
    // The code is stored before the event goes out, since a handler that re-reads its texts asks
    // for the code while sendEvent is still running. The signal follows once those handlers have
    // returned.
    m_code = code;
    // QWidget hands this event on to all its children.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
    emit codeChanged(m_code);
}

ArcadeInterfaceLanguage *ArcadeInterfaceLanguage::nearest(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<const ArcadeInterfaceLanguage *>(w))
            return const_cast<ArcadeInterfaceLanguage *>(scope);
    }
    return nullptr;
}

#include "moc_arcade_interface_language.cpp"
