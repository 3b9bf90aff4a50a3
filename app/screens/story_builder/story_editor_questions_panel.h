#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QFrame>
#include <QList>

class QVBoxLayout;
class StoryEditorScreenState;

// The editor's "Comprehension Questions" panel: one card per question of the draft, with its
// edit and delete buttons, and "Add Question". It redraws its cards when the list changes.
class StoryEditorQuestionsPanel : public QFrame
{
    Q_OBJECT
public:
    explicit StoryEditorQuestionsPanel(StoryEditorScreenState *state, QWidget *parent = nullptr);

private:
    void render();
    QWidget *makeCard(const CentreStoryQuestion &question, qsizetype index);

    StoryEditorScreenState *m_state;
    QVBoxLayout *m_cards = nullptr;
    QList<CentreStoryQuestion> m_shown;
    bool m_rendered = false;
};
