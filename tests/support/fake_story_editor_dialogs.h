/*
 * Replaces the story editor's modal questions with coroutines that finish without suspending, so a
 * test needs no window or user input. A confirmation notes what it was shown and then takes the
 * front answer of its own queue. The queues are independent, so a test fills them per kind of
 * dialog, before the editor asks.
 */
#pragma once

#include "screens/story_builder/story_editor_dialogs.h"

#include <QList>
#include <QStringList>

// Answers the story editor's dialogs from scripted queues (cancel / false once they run dry) and
// records what each was shown.
class FakeStoryEditorDialogs : public StoryEditorDialogs
{
public:
    QList<ValidationDecision> preSaveAnswers;
    QList<bool> replaceAnswers;
    // A queued nullopt is an answer of its own and gives the editor the same result as an empty
    // queue.
    QList<std::optional<CentreStoryQuestion>> questionAnswers;
    QList<bool> importAnswers;

    QList<QStringList> preSaveShown;
    QStringList replaceShown;
    int helpShown = 0;
    QList<std::optional<CentreStoryQuestion>> questionsShown;
    QStringList importShown;

    QCoro::Task<ValidationDecision> confirmPreSave(QStringList messages) override
    {
        preSaveShown.append(messages);
        co_return preSaveAnswers.isEmpty() ? ValidationDecision::cancel : preSaveAnswers.takeFirst();
    }

    QCoro::Task<bool> confirmReplace(QString storyName) override
    {
        replaceShown.append(storyName);
        co_return replaceAnswers.isEmpty() ? false : replaceAnswers.takeFirst();
    }

    void showHelp() override { ++helpShown; }

    QCoro::Task<bool> confirmImport(QString summary) override
    {
        importShown.append(summary);
        co_return importAnswers.isEmpty() ? false : importAnswers.takeFirst();
    }

    QCoro::Task<std::optional<CentreStoryQuestion>> editQuestion(std::optional<CentreStoryQuestion> question,
                                                                 bool) override
    {
        // The question is recorded as it was before editing, nullopt included; the flag is
        // ignored.
        questionsShown.append(question);
        co_return questionAnswers.isEmpty() ? std::nullopt : questionAnswers.takeFirst();
    }
};
