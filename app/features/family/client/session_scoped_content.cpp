/*
 * Keeps a screen's widget and a notice in one place and switches between them. The constructor
 * builds the notice and connects to SessionScopeChanges; from then on a revision change runs
 * update(), which asks showsContent() which of the two to show. The notice's button runs close(),
 * which leaves the dialog or navigator page that holds this widget.
 */
#include "features/family/client/session_scoped_content.h"

#include "kit/family/family_copy.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SessionScopedContent::SessionScopedContent(int revision, QWidget *content, QWidget *parent)
    : QWidget(parent), m_revision(revision), m_content(content)
{
    setObjectName(QStringLiteral("SessionScopedContent"));
    const FamilyCopy copy = FamilyCopy::of(this);
    const bool afrikaans = copy.isAfrikaans();
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("sessionChangedNotice"));
    auto *noticeLayout = new QVBoxLayout(m_notice);
    auto *message = new QLabel(afrikaans ? QStringLiteral("Jou rekening het verander. Maak asseblief hierdie skerm weer oop.")
                                         : QStringLiteral("Your account changed. Please reopen this screen."),
                               m_notice);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    noticeLayout->addWidget(message);
    auto *close = new QPushButton(afrikaans ? QStringLiteral("Maak toe") : QStringLiteral("Close"), m_notice);
    close->setFlat(true);
    noticeLayout->addWidget(close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, &SessionScopedContent::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null `content` is accepted; the widget is then blank until the notice is due.
    if (m_content)
        layout->addWidget(m_content);
    layout->addWidget(m_notice);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &SessionScopedContent::update);
    // The session may have moved on before construction, so visibility is settled here too and not
    // only on the signal.
    update();
}

bool SessionScopedContent::showsContent() const
{
    return SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

// Hides QWidget::update(), so a plain update() in this class switches visibility instead of asking
// for a repaint.
void SessionScopedContent::update()
{
    const bool shown = showsContent();
    if (m_content)
        m_content->setVisible(shown);
    m_notice->setVisible(!shown);
}

void SessionScopedContent::close()
{
    if (auto *dialog = qobject_cast<QDialog *>(window())) {
        dialog->reject();
        return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !navigator->canPop())
        return;
    for (QWidget *page : navigator->pages()) {
        // Looks for the page that holds this widget instead of popping the top one, which may be
        // another page. isAncestorOf() is false for the widget itself, hence the first test.
        if (page == this || page->isAncestorOf(this)) {
            navigator->remove(page);
            return;
        }
    }
}
