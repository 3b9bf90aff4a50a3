#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

// The content-pack binding of the app. This build defines no content for it and never makes one.
class ContentPackAppBinding
{
public:
    virtual ~ContentPackAppBinding() = default;
};

// The binding of the normal build: none.
QCoro::Task<std::shared_ptr<ContentPackAppBinding>> normalContentPackBinding();

// Makes a content-pack binding (possibly none) available to every page below it.
class ContentPackIntegrationScope : public QWidget
{
    Q_OBJECT
public:
    ContentPackIntegrationScope(std::shared_ptr<ContentPackAppBinding> binding, QWidget *child,
                                QWidget *parent = nullptr);

    ContentPackAppBinding *binding() const { return m_binding.get(); }
    // A different binding object tells the pages below; the same object changes nothing.
    void setBinding(std::shared_ptr<ContentPackAppBinding> binding);

    // The binding of the nearest scope above `widget`; null when there is none.
    static ContentPackAppBinding *bindingOf(const QWidget *widget);

Q_SIGNALS:
    void bindingChanged();

private:
    std::shared_ptr<ContentPackAppBinding> m_binding;
};
