#pragma once

#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/family/lesson_launch/child_learning_intent.h"
#include "kit/family/family_home_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PlayerModeScreenState;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SharedPhoneReturnScope;

// The child's home on a paired device or in Kid Mode: the simple view (or, later, the family hub)
// once a home is shown, else the fallback view. Every variant refuses the back move.
class PlayerModeScreen : public QWidget
{
    Q_OBJECT
public:
    static const QString kLessonRoute;
    static const QString kArcadeRoute;

    explicit PlayerModeScreen(std::optional<ChildLearningIntent> intent = std::nullopt, QWidget *parent = nullptr);
    explicit PlayerModeScreen(QWidget *parent) : PlayerModeScreen(std::nullopt, parent) {}
    ~PlayerModeScreen() override;

    PlayerModeScreenState &state() const { return *m_state; }
    // The view on show: the fallback frame or the simple view.
    QWidget *currentView() const;
    bool showsSimpleView() const;

    // A flag of the home's "capabilities": on only for exactly true.
    static bool capability(const QJsonObject &home, const QString &flag);
    // "sourceKind" "student" with a centre.
    static bool learningFromCentre(const QJsonObject &home);

    // The launches (public for the hub variant to come).
    QCoro::Task<> openLesson(std::optional<QString> assignmentId = std::nullopt);
    QCoro::Task<> openArcade(QString initialTab = QStringLiteral("games"), std::optional<QString> packId = std::nullopt,
                             std::optional<QString> checkId = std::nullopt,
                             std::optional<ArcadePracticeLaunch> practice = std::nullopt);
    QCoro::Task<> playAtLevel(QJsonObject home, QString gameId, int difficulty, QString language, bool assigned = false);
    QCoro::Task<> openIntent(ChildLearningIntent intent);
    QCoro::Task<> exitKidMode();
    // The child's pages the family hub variant opens too.
    void openProgressPage(const QJsonObject &home);
    void openStuff();
    void openFamily();
    void signOutOfDevice();
    // The centre's learning world of a centre learner's home.
    LearningWorld centreWorld(const QJsonObject &home) const;

    // The family hub variant of a "zori" home, made by the app's bindings: given this screen and the
    // hub it shows now (none at first), answers the hub to show (that one with new inputs, or a new
    // one); none keeps the simple view.
    using HubView = std::function<QWidget *(PlayerModeScreen &screen, QWidget *current)>;
    static HubView &hubView();
    // The family hub variant is on show.
    bool showsHub() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void scheduleRebuild();
    void rebuildSimpleView();
    bool rebuildHub();
    QByteArray simpleViewKey() const;
    QWidget *buildSimpleView();
    void updateFallback();
    bool returnControlShown() const;
    void notice(const QString &message);
    QString text(const char *english, const char *afrikaans) const;
    QCoro::Task<> kidPage(QString title, QList<QWidget *> children);
    void openMissionsPage();
    void openRewardsPage();
    void openMePage();
    void openWorldsPage();

    PlayerModeScreenState *m_state;
    QStackedWidget *m_views;
    QWidget *m_fallback;
    QPointer<QWidget> m_simple;
    QPointer<QWidget> m_hub;
    QByteArray m_hubKey;
    QPointer<SharedPhoneReturnScope> m_scope;
    bool m_rebuildQueued = false;
    // An arcade asked for while the home was being read, opened when the read ends.
    std::function<void()> m_arcadeAfterLoad;
    QByteArray m_simpleKey;
    QProgressBar *m_progress;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_refresh;
    QPushButton *m_exit;
    QToolButton *m_help;
};
