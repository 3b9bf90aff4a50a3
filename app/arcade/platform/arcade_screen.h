#pragma once

#include <QString>
#include <QWidget>

#include <optional>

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
    // The arcade of one learner; each part may be absent.
    ArcadeScreen(std::optional<QString> studentSlug, std::optional<QString> studentName,
                 std::optional<QString> studentAvatar, ArcadeTab initialTab, QWidget *parent = nullptr);

    ArcadeTab initialTab() const { return m_initialTab; }
    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &studentName() const { return m_studentName; }
    const std::optional<QString> &studentAvatar() const { return m_studentAvatar; }
    // Whether the hub is still the bare page frame; what leads into it stays locked until it is not.
    static bool isPlaceholder() { return true; }

private:
    QString initialTabText() const { return arcadeTabText(m_initialTab); }

    std::optional<QString> m_studentSlug;
    std::optional<QString> m_studentName;
    std::optional<QString> m_studentAvatar;
    ArcadeTab m_initialTab;
};
