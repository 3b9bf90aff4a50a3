/*
 * Shows the family's reward widgets above a list of store items that an asynchronous loader
 * supplies. The first show event launches the load, and its result goes into the item list or the
 * error text before both are redrawn. The session revision taken at construction guards this path:
 * it is checked before the loader runs and again when it returns, and a revision change clears the
 * items. stateChanged follows each visible step.
 */
#include "kit/family/reward_galaxy.h"

#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "core/utils/json_read.h"

#include <QLabel>
#include <QVBoxLayout>

const QString RewardGalaxy::kLoadError =
    QStringLiteral("Kestrova rewards could not refresh. Your family rewards are still here.");

RewardGalaxy::RewardGalaxy(QList<QWidget *> familyRewards, Loader loader, QWidget *parent)
    : QWidget(parent), m_revision(SessionScopeChanges::revision()), m_loader(std::move(loader))
{
    setObjectName(QStringLiteral("reward-galaxy"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Adding a widget to this layout also makes the view its parent, so the view deletes the
    // family rewards with itself.
    for (QWidget *reward : std::as_const(familyRewards))
        column->addWidget(reward);
    m_errorLabel = plainLabel(QString(), this, QStringLiteral("reward-galaxy-error"));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    // The items have a layout of their own, so redrawItems() can empty it without touching the
    // family rewards or the error label.
    m_itemColumn = new QVBoxLayout;
    m_itemColumn->setSpacing(8);
    column->addLayout(m_itemColumn);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] { invalidate(); });
}

void RewardGalaxy::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Mounted: the one load of the view, while its revision is still current.
    if (!m_started) {
        // Set before the launch, so hiding and showing the view again starts no second load, even
        // while the first still runs.
        m_started = true;
        ErrorZone::launch(load(), this);
    }
}

bool RewardGalaxy::current() const
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

QCoro::Task<> RewardGalaxy::load()
{
    if (!current() || m_loading || !m_loader)
        co_return;
    // The view can be deleted while the loader is awaited; the guarded pointer turns null then,
    // and no member may be touched before it is tested.
    QPointer<RewardGalaxy> self(this);
    m_loading = true;
    Q_EMIT stateChanged();
    std::optional<QVariantList> loaded;
    bool failed = false;
    try {
        loaded = co_await m_loader();
    } catch (...) {
        failed = true;
    }
    // A result or a failure that arrives under another revision is dropped, so one session's items
    // do not appear in the next.
    if (!self || !self->current())
        co_return;
    if (failed) {
        m_error = kLoadError;
    } else {
        // The dereference relies on the branch: without a failure the await has filled `loaded`.
        m_items = *loaded;
        m_error.reset();
    }
    m_loading = false;
    redrawItems();
    Q_EMIT stateChanged();
}

void RewardGalaxy::invalidate()
{
    m_items.clear();
    redrawItems();
    Q_EMIT stateChanged();
}

void RewardGalaxy::redrawItems()
{
    while (QLayoutItem *item = m_itemColumn->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; deleting the item alone
        // would leave the old label on screen.
        delete item->widget();
        delete item;
    }
    for (const QVariant &entry : std::as_const(m_items)) {
        const QVariantMap item = entry.toMap();
        QString name = firstNonBlankText(item, {"name", "title"});
        // An entry that is not a map converts to an empty one, so it still gets a row, under this
        // fallback name.
        if (name.isEmpty())
            name = QStringLiteral("Revez item");
        m_itemColumn->addWidget(plainLabel(name, this, QStringLiteral("reward-galaxy-item")));
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}
