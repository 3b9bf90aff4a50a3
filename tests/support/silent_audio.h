#pragma once

#include "platform/assets/arcade_audio_player.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// A player that plays nothing, for tests of screens and players that make sounds.
class SilentAudioPlayer : public ArcadeAudioPlayer
{
public:
    void setVolume(int) override {}
    void setLooping(bool) override {}
    void setSource(const QString &) override {}
    void play(const QString &) override {}
    void stop() override {}
    void dispose() override {}
};

// An audio service of silent players whose every sound file loads as `bytes`.
inline std::shared_ptr<ArcadeAudioService> silentAudioService(QByteArray bytes = QByteArrayLiteral("sound"))
{
    return ArcadeAudioService::create([] { return std::make_shared<SilentAudioPlayer>(); },
                                      [bytes](QString) -> QCoro::Task<QByteArray> { co_return bytes; });
}
