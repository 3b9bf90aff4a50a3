#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The parts of a story that staff picked as files for the story editor. Each part is present
// only when a file of its kind was picked.
struct StoryFileImport
{
    // (file name as the picker gives it, the file's bytes), in picking order.
    using Files = QList<std::pair<QString, QByteArray>>;

    static constexpr qsizetype kMaxFileBytes = 1048576;

    std::optional<QString> storyName;                    // from the ".txt" file's name
    std::optional<QString> storyText;                    // the ".txt" file
    std::optional<QStringList> spellingWords;            // the ".spl" file
    std::optional<QList<CentreStoryQuestion>> questions; // the ".bgp" file

    // Checks every file in order and stops at the first problem with a FormatException whose
    // message is written for staff. Reads only its input; file names are never used as paths.
    static StoryFileImport parse(const Files &files);

    bool operator==(const StoryFileImport &) const = default;
};
