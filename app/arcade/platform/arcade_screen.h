#pragma once

#include <QString>
#include <QWidget>

// The hub's starting tabs, in this order.
enum class ArcadeTab { games, stats, store };

// "ArcadeTab.games" and so on.
QString arcadeTabText(ArcadeTab tab);

// The arcade hub.
class ArcadeScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString initialTab READ initialTabText CONSTANT)
public:
    explicit ArcadeScreen(ArcadeTab initialTab, QWidget *parent = nullptr);

    ArcadeTab initialTab() const { return m_initialTab; }
    // Whether the hub is still the bare page frame; what leads into it stays locked until it is not.
    static bool isPlaceholder() { return true; }

private:
    QString initialTabText() const { return arcadeTabText(m_initialTab); }

    ArcadeTab m_initialTab;
};
