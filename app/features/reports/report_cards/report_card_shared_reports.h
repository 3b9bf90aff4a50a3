#pragma once

#include "kit/ui/kestrova_copy.h"
#include "features/reports/report_cards/models/report_card_record.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class DashboardPalette;
class QAbstractButton;

// What the Reading Reports section and its tiles do; an empty action leaves its button faded.
struct SharedReportActions
{
    std::function<void()> updateReportCardInfo;
    std::function<void()> generateReadingReport;
    std::function<void()> generateSkillsTest;
    std::function<void()> generateFromZentaro;

    std::function<void()> toggleSelectionMode;
    std::function<void(QList<ReportCardRecord>)> selectAll;
    std::function<void()> clearSelection;
    std::function<void(QList<ReportCardRecord>)> deleteSelected;
    std::function<void(QString id)> toggle;

    std::function<void(ReportCardRecord)> open;
    std::function<void(ReportCardRecord)> download;
    std::function<void(ReportCardRecord)> review;
    std::function<void(ReportCardRecord, QString status, bool visible)> updateStatus;
    std::function<void(ReportCardRecord)> share;
    std::function<void(ReportCardRecord)> remove;
};

// A round action button with its label as tooltip; without an action it is faded and ignores input.
QAbstractButton *reportActionOrb(const QColor &tone, const QIcon &icon, std::function<void()> action,
                                 const QString &label);

// One report card: its date, meta line, badges and action buttons.
class SharedReportCardTile : public QFrame
{
    Q_OBJECT
public:
    SharedReportCardTile(const ReportCardRecord &card, bool canManage, std::function<void()> toggle, bool selected,
                         bool selectionMode, const SharedReportActions &actions, const QString &dateFormat,
                         const DashboardPalette &palette, QWidget *parent = nullptr);

    const ReportCardRecord &card() const { return m_card; }
    // "Term <term>", the year and the date, joined with " • ", in the language of `copy`.
    static QString metaLine(const ReportCardRecord &card, const QString &dateFormat,
                            const KestrovaCopy &copy = KestrovaCopy());
    // The action button with this English tooltip or text, or null.
    QAbstractButton *action(const QString &label) const;
    QList<QAbstractButton *> actions() const;

private:
    ReportCardRecord m_card;
    QList<QAbstractButton *> m_actions;
};

// The body of the Reading Reports panel.
class SharedReportsSection : public QFrame
{
    Q_OBJECT
public:
    SharedReportsSection(bool canManage, const QList<ReportCardRecord> &reports, bool loading, bool failed,
                         const QSet<QString> &selected, bool selectionMode, const SharedReportActions &actions,
                         const QString &dateFormat, const DashboardPalette &palette, QWidget *parent = nullptr);

    // The line shown without reports, empty when reports are listed.
    const QString &emptyText() const { return m_emptyText; }
    QList<SharedReportCardTile *> tiles() const;

private:
    QString m_emptyText;
};
