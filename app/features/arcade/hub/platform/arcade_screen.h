#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeAudioService;
class ArcadePlatformScreen;
struct ArcadePlatformInputs;
class GameAudioController;

// The hub's starting tabs, in this order.
enum class ArcadeTab { games, stats, store };

// "ArcadeTab.games" and so on.
QString arcadeTabText(ArcadeTab tab);
// "games", "stats", "store".
QString arcadeTabName(ArcadeTab tab);

// Route-argument actions the hub takes over when they have exactly these types.
using ArcadeCreateMission = std::function<void(const ArcadeGameDefinition &)>;
using ArcadeRequestAssessment = std::function<void()>;
Q_DECLARE_METATYPE(ArcadeCreateMission)
Q_DECLARE_METATYPE(ArcadeRequestAssessment)

// The Arcade's entry screen: works out the player from the route's arguments or its own fields
// (else the app's current Arcade player, else the guest), plays the Arcade music while the app is
// in the foreground, and shows the hub for that player.
class ArcadeScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString initialTab READ initialTabText CONSTANT)
public:
    explicit ArcadeScreen(ArcadeTab initialTab, QWidget *parent = nullptr);
    // The arcade of one learner; each part may be absent.
    ArcadeScreen(std::optional<QString> studentSlug, std::optional<QString> studentName,
                 std::optional<QString> studentAvatar, ArcadeTab initialTab, QWidget *parent = nullptr);
    ~ArcadeScreen() override;

    ArcadeTab initialTab() const { return m_initialTab; }
    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &studentName() const { return m_studentName; }
    const std::optional<QString> &studentAvatar() const { return m_studentAvatar; }
    // Whether the hub is still the bare page frame; what leads into it stays locked until it is not.
    static bool isPlaceholder() { return false; }

    // The route arguments, with a nested "student" record under the top-level entries.
    static QVariantMap normalizePlayerArgs(const QVariantMap &arguments);
    // The first candidate whose text is not blank, trimmed.
    static std::optional<QString> firstValue(const QVariantList &candidates);
    static QString resolveStudentSlug(const std::optional<QVariantMap> &record);
    // The hub's inputs for a player record and the route's arguments.
    static ArcadePlatformInputs hubInputs(const std::optional<QVariantMap> &record, const QVariant &arguments,
                                          ArcadeTab tab, std::function<void()> onExit);

    ArcadePlatformScreen *hub() const { return m_hub; }
    ArcadeTab tab() const { return m_tab; }
    bool exiting() const { return m_exiting; }
    bool resumed() const { return m_resumed; }
    GameAudioController *audio() const { return m_audio.get(); }

    // Leaves the Arcade: stops the music, then closes this page.
    void exit();

    // Tests: the audio service of screens made from now on (none: the app's).
    static void setAudioServiceForTesting(std::shared_ptr<ArcadeAudioService> service);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString initialTabText() const { return arcadeTabText(m_initialTab); }
    QVariant routeArguments() const;
    std::optional<QVariantMap> routePlayer() const;
    void buildScreen();
    void applicationStateChanged(Qt::ApplicationState state);
    static QCoro::Task<> runExit(QPointer<ArcadeScreen> screen, std::shared_ptr<GameAudioController> audio);

    std::optional<QString> m_studentSlug;
    std::optional<QString> m_studentName;
    std::optional<QString> m_studentAvatar;
    ArcadeTab m_initialTab;
    ArcadeTab m_tab = ArcadeTab::games;
    bool m_dependenciesRead = false;
    bool m_exiting = false;
    bool m_resumed = true;
    std::shared_ptr<GameAudioController> m_audio;
    ArcadePlatformScreen *m_hub = nullptr;
};
