#pragma once

#include <QString>

// The centre stories kept on this device, per centre, language and level, under the user's
// documents folder. One process-wide instance.
class CentreStoryRepo
{
public:
    static CentreStoryRepo &instance();

    // The user's documents folder.
    QString baseFolder() const;
    // The folder every centre's stories live under: the base folder, then "CENTRE_STORIES".
    QString centreStoriesRoot() const;

private:
    CentreStoryRepo() = default;
};
