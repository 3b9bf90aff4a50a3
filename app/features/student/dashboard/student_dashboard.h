#pragma once

#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

enum class ArcadeTab;
class DashboardViewScope;
struct EditStudentAvatarValues;
class InstitutionDashboardFacade;
class MissionControlIdentity;
struct RevezWallet;
class ZoraluneCrewActionGrid;
class SavedSettingsBlock;
class ZoraluneArcadeLaunchpad;
template<typename Key, typename T>
class AutoDisposeEntry;
class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StudentDashboardScreenController;
class StationBody;
class StudentStats;
class YarlaAssistantWidget;
class ZoraluneHero;
class ZoraluneSettingsPanel;

// The answer of the exit dialog.
enum class DashboardExitChoice { keepEditing, discard, save };

// One learner's dashboard for centre staff: the hero, the stats, the Play Journey's stations;
// saving and leaving. The learner's data lives in the learner's controller.
class StudentDashboard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject studentData READ studentData CONSTANT)
    Q_PROPERTY(bool openedFromCentre READ openedFromCentre CONSTANT)
public:
    // `openedFromCentre`: opened by centre staff from the centre dashboard.
    explicit StudentDashboard(QJsonObject studentData, bool openedFromCentre = false, QWidget *parent = nullptr);
    ~StudentDashboard() override;

    const QJsonObject &studentData() const { return m_studentData; }
    bool openedFromCentre() const { return m_openedFromCentre; }
    StudentDashboardScreenController *screenController() const { return m_screen; }

    // The exit flow: asks whether to save, then saves and closes, closes, or stays.
    QCoro::Task<> requestExit();
    // "Save & close": closes with true once the settings were saved.
    QCoro::Task<> save();
    // Leaves without asking; `result` goes to whoever opened the screen.
    void closeDashboard(const QVariant &result = QVariant());
    QCoro::Task<> play();

    ZoraluneHero *hero() const { return m_hero; }
    StudentStats *stats() const { return m_stats; }
    QLabel *countLine() const { return m_countLine; }
    QCheckBox *journeyCheckbox(const QString &sectionId) const { return m_checkboxes.value(sectionId); }
    ZoraluneSettingsPanel *station(const QString &guideSection) const { return m_stations.value(guideSection); }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *viewToggle() const { return m_toggle; }
    QWidget *savingLayer() const { return m_savingLayer; }
    QWidget *content() const { return m_content; }
    YarlaAssistantWidget *assistant() const { return m_assistant; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Opens the learner's arcade on `tab`; a learner not saved yet is refused with a notice.
    QCoro::Task<> openArcade(ArcadeTab tab);
    // The journey panel's place between the launchpad and the collection; takes ownership.
    void setJourneyPanel(QWidget *panel);
    QWidget *journeySlot() const { return m_journeySlot; }
    ZoraluneArcadeLaunchpad *launchpad() const { return m_launchpad; }
    // Holds the learner's collection, or its spinner while the wallet loads.
    QWidget *collectionSlot() const { return m_collectionSlot; }
    ZoraluneSettingsPanel *missionControl() const { return m_missionControl; }
    // The mission-control panel's always-visible part.
    QWidget *identitySlot() const { return m_identitySlot; }
    // The mission-control body's place above the saved settings.
    QWidget *crewSlot() const { return m_crewSlot; }
    SavedSettingsBlock *savedSettings() const { return m_savedSettings; }
    MissionControlIdentity *identity() const { return m_identity; }
    // Built with the mission-control body.
    ZoraluneCrewActionGrid *crewGrid() const { return m_crewGrid; }

    // The crew actions.
    QCoro::Task<> editAvatar();
    QCoro::Task<> evaluate();
    QCoro::Task<> reportCard();
    QCoro::Task<> openLessonHistory();
    // "Send home lesson": saves, then turns the lesson into a home task for the learner's guardian
    // and records it on this device as a do-at-home request.
    QCoro::Task<> markOnlineStudent();
    // The centre-mode tools.
    QCoro::Task<> openSchedule();
    QCoro::Task<> openSchoolReports();
    QCoro::Task<> openArcadePractice();
    QCoro::Task<> openLearningGuidance();
    using FacadeFactory = std::function<std::unique_ptr<InstitutionDashboardFacade>()>;
    // Tests: the facade each send-home uses; an empty function makes a default one.
    void setFacadeFactory(FacadeFactory factory) { m_facadeFactory = std::move(factory); }
    // What the avatar dialog's save does with its values.
    QCoro::Task<> applyAvatarEdit(EditStudentAvatarValues values);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildAppBar(QWidget *parent);
    void buildStations(QVBoxLayout *column, QWidget *parent);
    QCheckBox *makeJourneyCheckbox(const QString &sectionId, QWidget *parent);
    QWidget *buildStationBody(const QString &guideSection, QWidget *parent);
    void redraw();
    void showMessage(const QString &text);
    void scrollTo(QWidget *target);
    void placeColumn();
    void buildArcadePanels(QVBoxLayout *column, QWidget *parent);
    QWidget *buildMissionControlBody(QWidget *parent);
    void redrawCollection();
    ZoraluneCrewActionGrid *buildCrewGrid(QWidget *parent);
    bool isOpen() const;
    void maybeRunStudentDashboardGuide();

    QJsonObject m_studentData;
    bool m_openedFromCentre = false;
    StudentDashboardScreenController *m_screen = nullptr;
    DashboardViewScope *m_scope = nullptr;
    YarlaAssistantWidget *m_assistant = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    ZoraluneHero *m_hero = nullptr;
    StudentStats *m_stats = nullptr;
    QLabel *m_countLine = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_refresh = nullptr;
    // Kept free in the app bar for the help button.
    QWidget *m_helpSlot = nullptr;
    QToolButton *m_toggle = nullptr;
    QWidget *m_savingLayer = nullptr;
    QHash<QString, QCheckBox *> m_checkboxes;
    QHash<QString, ZoraluneSettingsPanel *> m_stations;
    QList<QPointer<StationBody>> m_bodies;
    bool m_firstShown = false;

    ZoraluneArcadeLaunchpad *m_launchpad = nullptr;
    QWidget *m_journeySlot = nullptr;
    QWidget *m_collectionSlot = nullptr;
    QPointer<QWidget> m_collection;
    std::shared_ptr<AutoDisposeEntry<QString, RevezWallet>> m_wallet;
    ZoraluneSettingsPanel *m_missionControl = nullptr;
    QWidget *m_identitySlot = nullptr;
    QWidget *m_crewSlot = nullptr;
    SavedSettingsBlock *m_savedSettings = nullptr;
    MissionControlIdentity *m_identity = nullptr;
    ZoraluneCrewActionGrid *m_crewGrid = nullptr;
    FacadeFactory m_facadeFactory;
};
