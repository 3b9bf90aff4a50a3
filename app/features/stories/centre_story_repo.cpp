/*
 * Joins the stories path from the platform's documents location on each call; it only builds text
 * and creates no folder on disk.
 */
#include "features/stories/centre_story_repo.h"

#include <QDir>
#include <QStandardPaths>

CentreStoryRepo &CentreStoryRepo::instance()
{
    static CentreStoryRepo s_instance;
    return s_instance;
}

QString CentreStoryRepo::baseFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString CentreStoryRepo::centreStoriesRoot() const
{
    return QDir(baseFolder()).filePath(QStringLiteral("CENTRE_STORIES"));
}
