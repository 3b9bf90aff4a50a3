/*
 * Wraps a page in a widget that carries a shared, possibly null binding, which descendants find by
 * walking up their parents with bindingOf() and can follow through bindingChanged().
 */
#include "features/arcade/hub/platform/content_pack_integration_scope.h"

#include <QVBoxLayout>

QCoro::Task<std::shared_ptr<ContentPackAppBinding>> normalContentPackBinding()
{
    co_return std::shared_ptr<ContentPackAppBinding>();
}

ContentPackIntegrationScope::ContentPackIntegrationScope(std::shared_ptr<ContentPackAppBinding> binding,
                                                         QWidget *child, QWidget *parent)
    : QWidget(parent), m_binding(std::move(binding))
{
    setObjectName(QStringLiteral("contentPackIntegrationScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void ContentPackIntegrationScope::setBinding(std::shared_ptr<ContentPackAppBinding> binding)
{
    if (binding == m_binding)
        return;
    // The old object may be destroyed here, so a raw pointer taken earlier from binding() must be
    // fetched again on bindingChanged().
    m_binding = std::move(binding);
    Q_EMIT bindingChanged();
}

ContentPackAppBinding *ContentPackIntegrationScope::bindingOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The walk starts at the widget itself and ends at the first scope, even if that one's
        // binding is null.
        if (auto *scope = qobject_cast<const ContentPackIntegrationScope *>(w))
            return scope->binding();
    }
    return nullptr;
}

#include "moc_content_pack_integration_scope.cpp"
