#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Built-in videos of the lesson activities. Lesson content composes asset paths at run time in
// whatever letter case; lookups map them to the key as built in.
class VideoAssetControllerFactory
{
public:
    // The built-in key spelled like `path` in any letter case, or `path` unchanged.
    static QCoro::Task<QString> resolveAssetPath(QString path);

    // Tests: forget the index built on the first lookup.
    static void resetForTesting();
};
