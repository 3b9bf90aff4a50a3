/*
 * Wraps a page in a stacked layout and swaps it for a notice when the revision differs from the
 * expected one. The constructor and the notifier's signal both lead to follow, which does the swap
 * once and builds the notice only then. The notice texts are set apart from its widgets so that a
 * language or parent change can redo them.
 */
#include "features/arcade/hub/platform/arcade_scope_guard.h"

#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "platform/routing/navigator.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/plain_label.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

ArcadeScopeGuard::ArcadeScopeGuard(IntNotifier *revision, int expectedRevision, QWidget *child, QWidget *parent)
    : QWidget(parent), m_expectedRevision(expectedRevision), m_child(child)
{
    // The guard is the page the navigator holds: the back move goes to the screen it guards, which
    // may ask or save before leaving.
    Navigator::setBackReachesContent(this, true);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (child)
        m_stack->addWidget(child);
    if (revision) {
        connect(revision, &IntNotifier::changed, this, &ArcadeScopeGuard::follow);
        // The revision may have moved before the guard was connected, and the signal would not
        // report that, so the current value is checked at once.
        follow(revision->value());
    }
}

void ArcadeScopeGuard::follow(int revision)
{
    // The flag is tested first, so a revision that returns to the expected value does not bring
    // the page back.
    if (m_replaced || revision == m_expectedRevision)
        return;
    m_replaced = true;

    m_changedPage = new QWidget(this);
    m_changedPage->setObjectName(QStringLiteral("arcadeScopeChanged"));
    auto *layout = new QVBoxLayout(m_changedPage);
    m_title = plainLabel(QString(), m_changedPage, QStringLiteral("arcadeScopeChangedTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    m_body = plainLabel(QString(), m_changedPage, QStringLiteral("arcadeScopeChangedBody"));
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    layout->addStretch(1);
    showTexts();

    m_stack->addWidget(m_changedPage);
    m_stack->setCurrentWidget(m_changedPage);
    if (m_child) {
        m_child->setEnabled(false);
        m_child->hide();
    }
}

void ArcadeScopeGuard::showTexts()
{
    // Change events can arrive before any swap, when the labels do not exist yet.
    if (!m_title)
        return;
    const bool afrikaans = ArcadeCopy::of(this).afrikaans();
    m_title->setText(afrikaans ? QStringLiteral("Jou speler het verander") : QStringLiteral("Your player changed"));
    m_body->setText(afrikaans ? QStringLiteral("Maak Arcade weer oop om jou huidige speler se resultate te sien.")
                              : QStringLiteral("Reopen Arcade to view your current player\u2019s results."));
}

void ArcadeScopeGuard::changeEvent(QEvent *event)
{
    // The language is looked up from this widget, so being placed under another parent can change
    // it too.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        showTexts();
    QWidget::changeEvent(event);
}
