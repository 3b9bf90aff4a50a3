#pragma once

#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QProgressBar;
class QWidget;
class StoryEditorScreenState;

// The "Built-In Story Picker" of the editor's setup panel: the shipped stories of the draft's
// language and level, with the buttons that show their source files and load one into the draft.
class StoryEditorBuiltInPicker : public QFrame
{
    Q_OBJECT
public:
    explicit StoryEditorBuiltInPicker(StoryEditorScreenState *state, QWidget *parent = nullptr);

private:
    void render();

    StoryEditorScreenState *m_state;
    QProgressBar *m_loading = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_chooser = nullptr;
    QComboBox *m_stories = nullptr;
    QLabel *m_hint = nullptr;
    QStringList m_shownOptions;
};
