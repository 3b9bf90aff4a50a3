#pragma once

#include "features/family/school_records/school_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Navigator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SchoolRecordsController;
class SchoolReportReader;

// A file the picker handed over: its bytes, or the path to read them from.
struct PickedSchoolFile
{
    QString name;
    qint64 size = 0;
    QString path;
    std::optional<QByteArray> bytes;
};

// One school or preschool record typed by the parent (or a correction of a saved one), with the
// report file read on this computer and reviewed; saving hands it to the records controller.
class SchoolRecordEditor : public QWidget
{
    Q_OBJECT
public:
    // Completes with none when the parent cancels.
    using PickFile = std::function<QCoro::Task<std::optional<PickedSchoolFile>>()>;

    static constexpr int kMaximumEntries = 30;

    SchoolRecordEditor(SchoolReportReader *reader, SchoolRecordsController *controller, QString childLanguage,
                       std::optional<SchoolRecord> record, std::optional<SchoolFile> initialFile, PickFile picker = {},
                       QWidget *parent = nullptr);
    ~SchoolRecordEditor() override;

    // Pushes the editor inside the controller's session scope and waits until it closes.
    static QCoro::Task<> open(Navigator *navigator, SchoolReportReader *reader, SchoolRecordsController *controller,
                              QString childLanguage, std::optional<SchoolRecord> record,
                              std::optional<SchoolFile> initialFile, PickFile picker = {});

    // The real picker: one PDF, PNG or JPEG through the system's file dialog.
    static PickFile systemPicker(QWidget *parent);

    QCoro::Task<> pick();
    QCoro::Task<> readReport();
    QCoro::Task<> save();

    const std::optional<QString> &message() const { return m_message; }
    const std::optional<SchoolFile> &attachedFile() const { return m_attachedFile; }
    QString stage() const { return m_stage; }
    QString language() const { return m_language; }
    int entryCount() const;
    bool picking() const { return m_picking; }
    bool reading() const { return m_reading; }

private:
    class EntryFields;
    struct Field
    {
        QWidget *input;
        QLabel *error;
        bool required;
    };

    QString t(const QString &english) const;
    QWidget *field(const QString &key, const QString &label, int lines, int max, bool number, bool required);
    QComboBox *select(const QString &label, const QList<std::pair<QString, QString>> &choices, const QString &value,
                      std::function<void(const QString &)> onChanged);
    QString text(const QString &key) const;
    void setText(const QString &key, const QString &value);
    EntryFields *addEntry(const QJsonObject &entry = {});
    void removeEntry(EntryFields *entry);
    void chooseStage(const QString &stage);
    bool checkFields();
    // `atSave`: the message answers Save and stands above it; others stand by the attached report.
    void setMessage(std::optional<QString> message, bool atSave = false);
    void refresh();
    void close();
    void readAfterFirstFrame();

    SchoolReportReader *m_reader;
    QPointer<SchoolRecordsController> m_controller;
    PickFile m_picker;
    std::optional<SchoolRecord> m_record;
    QString m_stage = QStringLiteral("school");
    QString m_language = QStringLiteral("en");
    QList<std::pair<QString, Field>> m_fields;
    QList<EntryFields *> m_entries;
    QList<EntryFields *> m_removed;
    std::optional<SchoolFile> m_attachedFile;
    quint64 m_fileGeneration = 0;
    bool m_picking = false;
    bool m_reading = false;
    bool m_checked = false;
    std::optional<QString> m_message;
    bool m_messageAtSave = false;

    QWidget *m_content = nullptr;
    QComboBox *m_stageChoice = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_read = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_fileRow = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_removeFile = nullptr;
    QVBoxLayout *m_entryList = nullptr;
    QPushButton *m_addEntry = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_saveMessageLabel = nullptr;
    QPushButton *m_save = nullptr;
};
