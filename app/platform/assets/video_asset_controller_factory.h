#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class AppVideoController;

// Built-in videos of the lesson activities. Lesson content composes asset paths at run time in
// whatever letter case; lookups map them to the key as built in.
class VideoAssetControllerFactory
{
public:
    // The built-in key spelled like `path` in any letter case, or `path` unchanged.
    static QCoro::Task<QString> resolveAssetPath(QString path);

    // A loaded controller for the built-in video `asset`, or null (logged) when it cannot be made.
    static QCoro::Task<std::shared_ptr<AppVideoController>> createInitializedController(QString asset);

    // Tests: forget the index built on the first lookup and the copies made this run.
    static void resetForTesting();

private:
    friend class AppVideoController;
    // The working copy of the built-in video `key` in the video cache; made once per key and run,
    // and a failure is remembered for the run as well.
    static QCoro::Task<QString> assetFile(QString key);
};
