#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The reading values a reading report prints, as staff check them: tested values from the
// assessment, current values from the lesson results unless typed over, aims, term points,
// classes and feedback. The text fields are the review dialog's; the editor only lays them out,
// shows progress and where each current value came from, and checks the number fields.
class ReadingReportEditor : public QWidget
{
    Q_OBJECT
public:
    // Wide (rows of a table) from this width, at a text scale below 1.4; else labelled blocks.
    static constexpr int kWideFrom = 640;
    static inline const QStringList kCurrentKeys{QStringLiteral("current_wpm"), QStringLiteral("current_comprehension"),
                                                 QStringLiteral("current_level")};

    struct Inputs
    {
        EvaluationSession assessment;
        // The dialog's single-line fields by key, and the feedback field.
        QHash<QString, QLineEdit *> fields;
        QPlainTextEdit *feedback = nullptr;
        std::function<void(const QString &key)> onFieldChanged;
        std::function<void()> onUseLatest;
    };

    explicit ReadingReportEditor(Inputs inputs, QWidget *parent = nullptr);
    ~ReadingReportEditor() override;

    // What the dialog knows of the lesson results and the edits; redraws.
    void setState(std::optional<ReadingReportProgress> progress, bool refreshing, bool refreshFailed,
                  QSet<QString> edited, bool enabled);

    // The lesson value of a current key: speed, comprehension, the online level else the latest
    // lesson level.
    static std::optional<qint64> lessonValue(const ReadingReportProgress &progress, const QString &key);

    // "43 WPM", "72%", "3" or "—".
    QString testedText(const QString &currentKey) const;
    QString progressText(const QString &currentKey) const;
    QString provenance(const QString &currentKey) const;
    // The points of a skill ("position", "perception", "sequence", "auditory"), or "—".
    QString skillText(const QString &skill) const;
    // Checks the number fields and shows their messages; true when all pass.
    bool validate();
    // The message under a field, empty when it passes.
    QString fieldError(const QString &key) const;

    // Hands the fields back to `holder` before the editor goes.
    void releaseFields(QWidget *holder);

    bool isWideLayout() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isWide(int width) const;
    void relayout(bool wide);
    // A field of the dialog with its message line under it.
    QVBoxLayout *fieldCell(const QString &key, QWidget *parent);

    std::optional<int> tested(const QString &currentKey) const;
    void redraw();

    Inputs m_inputs;
    std::optional<ReadingReportProgress> m_progress;
    bool m_refreshing = false;
    bool m_refreshFailed = false;
    QSet<QString> m_edited;
    bool m_enabled = true;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    bool m_wide = false;
    bool m_halves = false;
    QLabel *m_status = nullptr;
    QPushButton *m_useLatest = nullptr;
    QHash<QString, QLabel *> m_progressLabels;
    QHash<QString, QLabel *> m_provenanceLabels;
    QHash<QString, QLabel *> m_errors;
};
