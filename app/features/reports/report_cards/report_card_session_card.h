#pragma once

#include "features/reports/report_cards/report_card_panels.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QToolButton;

// A titled group of metric chips that wrap 8 apart.
class CategoryGroup : public QFrame
{
    Q_OBJECT
public:
    CategoryGroup(const QString &title, const QList<QWidget *> &chips, QWidget *parent = nullptr);
};

// One activity of a lesson: icon, bold label and a value badge; a click anywhere calls back.
class MetricChip : public QFrame
{
    Q_OBJECT
public:
    MetricChip(const QString &label, const QString &value, const QString &iconName, std::function<void()> onTap,
               QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const QString &value() const { return m_value; }
    const QString &iconName() const { return m_iconName; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    QString m_value;
    QString m_iconName;
    std::function<void()> m_onTap;
};

// One lesson session: its activities' values, the learner's level and language, a selection
// circle and the "Delete Lesson" action. A session holding a home task is read-only here.
class PlaySessionCard : public PanelCard
{
    Q_OBJECT
public:
    using Matcher = std::function<bool(const QVariantMap &row, const QString &filterKey)>;
    using Details = std::function<void(const QString &title, const QList<QVariantMap> &rows, const QString &filterKey)>;

    // `rows` newest first.
    PlaySessionCard(bool selected, std::function<void()> onToggle, int number, const QString &key,
                    const QList<QVariantMap> &rows, const std::optional<QVariantMap> &learner, Matcher matcher,
                    Details onDetails, std::function<void()> onDelete, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    bool isHomeTask() const { return m_homeTask; }
    bool isSelected() const { return m_selected; }
    QString dateLine() const { return m_dateLine; }
    QString headline() const { return m_headline; }
    // The chip with the label, or null.
    MetricChip *chip(const QString &label) const;
    // The selection circle; it does not react for a home task.
    QToolButton *selectionCircle() const { return m_circle; }
    QToolButton *actionsButton() const { return m_actions; }

    // "yyyy-MM-dd HH:mm" of a parseable date-time as stored, else the text itself.
    static QString sessionDateLine(const QString &text);

protected:
    void applyLook(const DashboardPalette &palette) override;

private:
    QString m_key;
    bool m_homeTask = false;
    bool m_selected = false;
    QString m_dateLine;
    QString m_headline;
    QToolButton *m_circle = nullptr;
    QToolButton *m_actions = nullptr;
};
