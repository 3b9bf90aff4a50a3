#pragma once

#include "screens/story_builder/story_editor_screen_state.h"

#include <QWidget>

class OverlaySheet;

// The content of the "Source Files" sheet: one card per shipped file of a built-in story, with
// its catalogue path and the buttons that open, reveal or copy it.
class StoryEditorSourceFilesSheet : public QWidget
{
    Q_OBJECT
public:
    // Worded as `copy` says.
    StoryEditorSourceFilesSheet(StoryEditorScreenState *state, const QList<StoryEditorSourceFile> &files,
                                const FamilyCopy &copy = FamilyCopy(), QWidget *parent = nullptr);

    // Shows the sheet for `story` over the page of `from`.
    static OverlaySheet *present(QWidget *from, StoryEditorScreenState *state, const QString &story,
                              const QList<StoryEditorSourceFile> &files);
};
