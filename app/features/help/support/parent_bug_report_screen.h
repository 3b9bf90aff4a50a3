#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ParentBugReportController;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class ZoriShell;

// "Zode’s bug desk": a parent describes a problem found in a part of the app; the report is kept
// on the device until the support service confirms its case.
class ParentBugReportScreen : public QWidget
{
    Q_OBJECT
public:
    static const QString kTitle;

    explicit ParentBugReportScreen(QString section, QWidget *parent = nullptr);
    ~ParentBugReportScreen() override;

    const QString &section() const { return m_section; }
    // The area the report names: the section, or the saved report's.
    const QString &area() const { return m_area; }
    ParentBugReportController *controller() const { return m_controller; }

private:
    QCoro::Task<> loadReport();
    void sendOrRetry();
    void copyCaseReference();
    void refresh();
    void limitField(QPlainTextEdit *field, int maxLength);

    QString m_section;
    QString m_area;
    ParentBugReportController *m_controller;
    bool m_accountChanged = false;
    bool m_checked = false;
    bool m_copied = false;
    int m_copiedGeneration = 0;

    ZoriShell *m_shell = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_accountChangedText = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_areaText = nullptr;
    QPlainTextEdit *m_problem = nullptr;
    QLabel *m_problemCounter = nullptr;
    QLabel *m_problemError = nullptr;
    QPlainTextEdit *m_expected = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_action = nullptr;
    QProgressBar *m_ring = nullptr;
    QWidget *m_confirmed = nullptr;
    QPushButton *m_caseButton = nullptr;
    QLabel *m_copiedText = nullptr;
};
