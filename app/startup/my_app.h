#pragma once

#include <QWidget>

#include <memory>

class ContentPackAppBinding;
class Navigator;

// The root of the view tree: the app's navigator with its named routes, starting at "/apiLogin",
// wrapped from the outside in by the content-pack scope, the UI-language scope and the Kid Mode
// frame, so every page lies inside all three.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(std::shared_ptr<ContentPackAppBinding> contentPackBinding, QWidget *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }

    static const QString kInitialRoute;

private:
    std::shared_ptr<ContentPackAppBinding> m_contentPackBinding;
    Navigator *m_navigator = nullptr;
};
