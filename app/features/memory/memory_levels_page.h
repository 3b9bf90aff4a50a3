/*
 * Holds two optional texts fixed at construction and offers them twice: to C++ callers as the
 * optionals themselves, and to Qt's property system as constant QVariants, where an empty optional
 * reads as an invalid QVariant rather than an empty string.
 */
#pragma once

#include <QWidget>
#include <QVariant>

#include <optional>

// The memory game's level page.
class MemoryLevelsPage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant studentSlug READ studentSlugValue CONSTANT)
    Q_PROPERTY(QVariant playerName READ playerNameValue CONSTANT)
public:
    MemoryLevelsPage(std::optional<QString> studentSlug, std::optional<QString> playerName, QWidget *parent = nullptr);

    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &playerName() const { return m_playerName; }

private:
    QVariant studentSlugValue() const { return m_studentSlug ? QVariant::fromValue(*m_studentSlug) : QVariant(); }
    QVariant playerNameValue() const { return m_playerName ? QVariant::fromValue(*m_playerName) : QVariant(); }
    std::optional<QString> m_studentSlug;
    std::optional<QString> m_playerName;
};
