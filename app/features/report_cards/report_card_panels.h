#pragma once

#include "features/gamification/student_game_summary.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>



// "Checking for updates…", "Some updates are unavailable…" with its retry, or "Reports are ready…".
class ReportLoadStatus : public QFrame
{
    Q_OBJECT
public:
    ReportLoadStatus(bool loading, bool updateFailed, std::function<void()> refresh, QWidget *parent = nullptr);

    QString text() const;

private:
    QLabel *m_text;
};

// The segment choices, the lesson history button and the filter note.
class NavigationCard : public QFrame
{
    Q_OBJECT
public:
    NavigationCard(const QString &segmentKey, std::function<void(const QString &)> onChange, bool filtered,
                   QWidget *lessonHistoryButton, QWidget *parent = nullptr);

    // The choice button of a segment key, or null.
    QPushButton *segmentButton(const QString &key) const;
};

// The learner's name and XP figures.
class HeaderSummaryCard : public QFrame
{
    Q_OBJECT
public:
    HeaderSummaryCard(const QVariantMap &learner, const QList<QVariantMap> &sortedRows, const StudentGameSummary &xp,
                      bool xpReady, bool overview, QWidget *parent = nullptr);
};

class SectionTitle : public QFrame
{
    Q_OBJECT
public:
    SectionTitle(const QString &text, const QIcon &icon, QWidget *parent = nullptr);
};

// A framed panel around one child.
class PanelCard : public QFrame
{
    Q_OBJECT
public:
    explicit PanelCard(QWidget *child, QWidget *parent = nullptr);
};

class EmptyPanel : public QFrame
{
    Q_OBJECT
public:
    explicit EmptyPanel(const QString &message, QWidget *parent = nullptr);

    QString message() const;

private:
    QLabel *m_message;
};

// An action chip; without an action it is faded and does not react.
class HeaderActionChip : public QPushButton
{
    Q_OBJECT
public:
    HeaderActionChip(const QIcon &icon, const QString &label, const QColor &tone, std::function<void()> action,
                     QWidget *parent = nullptr);

    bool hasAction() const { return bool(m_action); }

private:
    std::function<void()> m_action;
};

class ValueBadge : public QLabel
{
    Q_OBJECT
public:
    ValueBadge(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent = nullptr);

    const QColor &background() const { return m_background; }
    const QColor &foreground() const { return m_foreground; }

private:
    QColor m_background;
    QColor m_foreground;
};

// "Type Filters": "Clear" (selected without a filter) and one pill per key.
class ResultTypeFilterBar : public QFrame
{
    Q_OBJECT
public:
    ResultTypeFilterBar(std::optional<QString> selected, std::function<void(std::optional<QString>)> onChange,
                        const QStringList &keys, const QStringList &labels, QWidget *parent = nullptr);

    // The pill of a key; "" names "Clear".
    QPushButton *pill(const QString &key) const;
};

// One lesson session with its tick box.
class PlaySessionCard : public QFrame
{
    Q_OBJECT
public:
    PlaySessionCard(const QString &key, const QList<QVariantMap> &rows, int number, bool selected,
                    std::function<void()> onToggle, std::function<void()> onDelete, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }

private:
    QString m_key;
};
