// The media library: Qt Multimedia and Qt TextToSpeech behind App's MediaBackend, loaded by App on first use.
#include "platform/assets/media_backend.h"
#include "platform/libraries/app_library.h"
#include "core/logging.h"
#include "kit/media/media_playback.h"
#include "kit/media/media_speech.h"

#include <QMediaFormat>

#include <optional>

namespace {
// Hands out the Qt-based players and the speech engine, each call making a new object that the
// caller owns.
class QtMediaBackend : public MediaBackend
{
public:
    bool ensureEngineLoaded() override
    {
        // The formats are queried on the first call only. A negative answer is kept as well, so
        // the warning is logged once and later calls return false straight away.
        if (!m_decodes) {
            const QList<QMediaFormat::FileFormat> formats = QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
            m_decodes = !formats.isEmpty();
            if (formats.isEmpty())
                qCWarning(lcStartup).noquote() << "⚠️ the media engine decodes no file format; videos will not play";
            else
                qCDebug(lcStartup).noquote() << "media engine ready," << formats.size() << "file formats";
        }
        return *m_decodes;
    }

    QCoro::Task<std::unique_ptr<MediaVideoPlayback>> openVideo(QString file) override
    {
        // Not a coroutine itself: it passes on the task of open(), which takes over the string.
        return QtMediaVideoPlayback::open(std::move(file));
    }

    std::unique_ptr<MediaAudioPlayback> makeAudioPlayer() override { return std::make_unique<QtMediaAudioPlayback>(); }

    std::unique_ptr<DeviceSpeechEngine> makeSpeechEngine() override { return std::make_unique<QtDeviceSpeechEngine>(); }

private:
    // Empty until the formats have been queried, which keeps "not asked yet" apart from "decodes
    // nothing".
    std::optional<bool> m_decodes;
};
} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrovaMediaBackend(int version)
{
    return app_library::libraryBackend<MediaBackend, QtMediaBackend>(version);
}
