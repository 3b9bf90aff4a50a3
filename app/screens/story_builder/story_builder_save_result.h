#pragma once

#include <QMetaType>
#include <QString>

// What the story editor hands back to the story builder page after a save: where the story went.
struct StoryBuilderSaveResult
{
    QString language;
    QString level;

    bool operator==(const StoryBuilderSaveResult &) const = default;
};

Q_DECLARE_METATYPE(StoryBuilderSaveResult)
