#pragma once

#include "features/services/game_kit/common/game_audio_controller.h"

#include <memory>

class ArcadeAudioService;
class Preferences;

// The memory match game's switches ("memory.audio.music", "memory.audio.effects"), music on by
// default, playing the memory music loop and the memory cues ("flip", "match", "miss",
// "complete") of the sound service.
class MemoryAudioController : public GameAudioController
{
    Q_OBJECT

public:
    static inline const QString kPrefix = QStringLiteral("memory.audio");

    // `service` null: the process-wide sound service; `preferences` null: the app's preferences.
    explicit MemoryAudioController(std::shared_ptr<ArcadeAudioService> service = {}, Preferences *preferences = nullptr,
                                   QObject *parent = nullptr);
};
