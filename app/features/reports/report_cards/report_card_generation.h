#pragma once

#include "features/reports/report_cards/models/report_generation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// The sources reports can be made from, keyed by assessment id in the order they were listed.
class GeneratorSources
{
public:
    void clear();
    // A repeated id keeps its first place and its first source.
    void insert(const QString &id, const ReportSource &source);
    // Replaces the source of a listed id in its place; adds it last otherwise.
    void replace(const QString &id, const ReportSource &source);
    std::optional<ReportSource> value(const QString &id) const;
    bool contains(const QString &id) const { return m_sources.contains(id); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList &ids() const { return m_order; }
    QList<ReportSource> values() const;

private:
    QStringList m_order;
    QHash<QString, ReportSource> m_sources;
};

// One entry of "Choose Evaluation Source": its title and subtitle.
struct EvaluationSourceEntry
{
    QString title;
    QString subtitle;
};

// The entry of an assessment whose source may be unknown; `slug` names it when nothing else does.
EvaluationSourceEntry evaluationSourceEntry(const EvaluationSession &assessment,
                                            const std::optional<ReportSource> &source, const QString &slug,
                                            const QString &dateFormat);

// The sheet body of "Choose Evaluation Source": one button per assessment, newest first.
class EvaluationSourcePicker : public QWidget
{
    Q_OBJECT
public:
    EvaluationSourcePicker(const QList<EvaluationSourceEntry> &entries, QWidget *parent = nullptr);

    static inline const QString kTitle = QStringLiteral("Choose Evaluation Source");
    static inline const QString kHelp =
        QStringLiteral("The Kestrova reading report will use the saved Update Report Card Info values from this evaluation.");

    // The dark look of the sheet panel that holds the picker.
    static void darken(QWidget *panel);

    // The entries' buttons, in order.
    QList<QWidget *> entries() const { return m_entries; }

Q_SIGNALS:
    void picked(int index);

private:
    QList<QWidget *> m_entries;
};
