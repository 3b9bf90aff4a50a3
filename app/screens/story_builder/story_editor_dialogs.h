#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The answer of the pre-save check dialog.
enum class ValidationDecision
{
    cancel,
    saveAnyway,
};

// The story editor's dialogs, behind a seam so its state can be driven without real windows.
class StoryEditorDialogs
{
public:
    virtual ~StoryEditorDialogs() = default;

    // "Fix Story Before Saving": any way of closing it other than "Save Anyway" is `cancel`.
    virtual QCoro::Task<ValidationDecision> confirmPreSave(QStringList messages) = 0;
    // "Replace existing story?": true only for "Replace".
    virtual QCoro::Task<bool> confirmReplace(QString storyName) = 0;
    // "Story Builder Help"; does not wait for it to close.
    virtual void showHelp() = 0;
    // "Import into this draft?" with `summary`: true only for "Import draft".
    virtual QCoro::Task<bool> confirmImport(QString summary) = 0;
    // "Add Question" / "Edit Question" filled from `question`: the saved question, or none when it
    // was closed without saving.
    virtual QCoro::Task<std::optional<CentreStoryQuestion>> editQuestion(std::optional<CentreStoryQuestion> question,
                                                                         bool editing) = 0;
};

// The real dialogs, window-modal over `parent`; each is opened with open() and awaited through its
// finished signal, so the event loop keeps running.
class WidgetStoryEditorDialogs : public StoryEditorDialogs
{
public:
    explicit WidgetStoryEditorDialogs(QWidget *parent);

    QCoro::Task<ValidationDecision> confirmPreSave(QStringList messages) override;
    QCoro::Task<bool> confirmReplace(QString storyName) override;
    void showHelp() override;
    QCoro::Task<bool> confirmImport(QString summary) override;
    QCoro::Task<std::optional<CentreStoryQuestion>> editQuestion(std::optional<CentreStoryQuestion> question,
                                                                 bool editing) override;

    static const QString &helpText();

private:
    QPointer<QWidget> m_parent;
};
