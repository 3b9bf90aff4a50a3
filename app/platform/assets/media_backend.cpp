/*
 * Asks for the media library once and keeps the answer, a null one included, for the run.
 */
#include "platform/assets/media_backend.h"

#include "platform/libraries/app_library.h"

MediaBackend *MediaBackend::instance()
{
    static MediaBackend *const backend = static_cast<MediaBackend *>(app_library::loadOrWarn(
        QLatin1StringView(kMediaLibraryName), kMediaLibraryEntry, "videos and sounds will not play"));
    return backend;
}
