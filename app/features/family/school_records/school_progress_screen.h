#pragma once

#include "features/family/client/family_repository.h"
#include "features/family/school_records/school_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QScrollArea;
class QToolButton;
class SchoolRecordsController;
class SchoolReportReader;

// One child's school and preschool records: a parent keeps them, centre staff read them.
// No caller changes the arguments of an open page: each opens a new one.
class SchoolProgressScreen : public QWidget
{
    Q_OBJECT
public:
    SchoolProgressScreen(QString childName, QString recordsPath, QString childLanguage, bool parentMode,
                         QWidget *parent = nullptr);
    ~SchoolProgressScreen() override;

    const QString &childName() const { return m_childName; }
    const QString &recordsPath() const { return m_recordsPath; }
    const QString &childLanguage() const { return m_childLanguage; }
    bool parentMode() const { return m_parentMode; }
    // The family service's base path of the page's mode.
    QString serviceBasePath() const;

    SchoolRecordsController *controller();
    bool showAll() const { return m_showAll; }
    bool openingFile() const { return m_openingFile; }

    QCoro::Task<> load(bool more = false);
    QCoro::Task<> edit(std::optional<SchoolRecord> record = std::nullopt, std::optional<SchoolFile> file = std::nullopt);
    QCoro::Task<> file(SchoolRecord record);
    // Asks `question` with "Cancel" and "Confirm"; true only on Confirm.
    QCoro::Task<bool> confirm(QString question);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString t(const QString &english) const;
    bool afrikaans() const;
    void scheduleRebuild();
    void rebuild();
    QWidget *buildBody();
    QWidget *recordCard(const SchoolRecord &record, QWidget *parent);
    void later(std::function<QCoro::Task<>()> action);

    QString m_childName;
    QString m_recordsPath;
    QString m_childLanguage;
    bool m_parentMode = true;
    std::optional<FamilyRepository> m_api;
    std::unique_ptr<SchoolRecordsController> m_controller;
    std::unique_ptr<SchoolReportReader> m_reader;
    bool m_showAll = false;
    bool m_openingFile = false;
    bool m_rebuildQueued = false;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_refresh = nullptr;
};
