#include "features/services/game_kit/common/memory_audio_controller.h"

#include "core/error_zone.h"
#include "features/services/app_services/arcade_audio_service.h"

namespace {
std::shared_ptr<ArcadeAudioService> memorySoundService(std::shared_ptr<ArcadeAudioService> service)
{
    return service ? std::move(service) : ArcadeAudioService::instance().shared_from_this();
}
} // namespace

MemoryAudioController::MemoryAudioController(std::shared_ptr<ArcadeAudioService> service, Preferences *preferences,
                                             QObject *parent)
    : GameAudioController(
          kPrefix, [service = memorySoundService(service)] { return service->playMemoryMatchMusic(); },
          [service = memorySoundService(service)] { return service->stopMusic(); },
          [service = memorySoundService(service)](const QString &cue) {
              ErrorZone::launch(service->playMemoryCue(cue));
          },
          /*defaultMusicEnabled=*/true, preferences, parent)
{
}

#include "moc_memory_audio_controller.cpp"
