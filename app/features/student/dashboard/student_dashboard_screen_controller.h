#pragma once

#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/support/student_dashboard_guide.h"
#include "features/help/support/yarla_help_actions.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The story and file lists the stations offer. The dashboard's catalogues fill this in; until
// then the stations show that nothing is available.
class DashboardCatalogueSource : public QObject
{
    Q_OBJECT
public:
    // One list as it stands: still loading, failed with a message, or its items.
    template<typename T>
    struct Listing
    {
        bool loading = false;
        std::optional<QString> error;
        T items{};
    };
    struct StoryEntry
    {
        QString key;
        QString txt;
        QString spl;
        QString bgp;
        QString label;
        QString display;
    };

    using QObject::QObject;

    // Made sure of for the learner's current language and level (on start and every redraw).
    virtual void ensureStoryFiles() {}
    virtual void ensurePerceptLists() {}
    // The learner's language changed: the sight-word list follows it.
    virtual void languageChanged(const QString &language) { Q_UNUSED(language) }

    virtual Listing<QList<StoryEntry>> storyCatalogue() const { return {}; }
    virtual Listing<QStringList> perceptReadingFiles() const { return {}; }
    virtual Listing<QStringList> perceptSpellingFiles() const { return {}; }
    virtual Listing<QStringList> sightWordFiles() const { return {}; }
    // The catalogue key that counts as the learner's reading story.
    virtual std::optional<QString> resolveEffectiveReadingStory(const QList<StoryEntry> &catalogue) const
    {
        return catalogue.isEmpty() ? std::nullopt : std::optional<QString>(catalogue.first().key);
    }
    // The sight-words file of another language: DE… ↔ DA…, otherwise DE1 / DA1.
    static QString mapSightWordsFileForLanguage(const std::optional<QString> &current, const QString &language);

Q_SIGNALS:
    // A list finished loading or was replaced.
    void changed();
};

// The state of one open student dashboard: its arguments, the name handed to every save, the
// staged ticket group and Play Journey selection, the screen's flags and its guide targets. The
// screen draws it and forwards input; nothing here touches a widget.
class StudentDashboardScreenController : public QObject
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(const QString &slug, const QString &sessionId,
                                                const std::optional<QString> &storyLabel, const QJsonObject &overrides)>;
    using PagePusher = std::function<QCoro::Task<QVariant>(QWidget *page)>;

    static const QStringList kFixedGuideKeys;
    // The names of the controls a guide may point at besides the fixed ones.
    static const QStringList kGuideControlNames;
    // How long an opened panel is given to settle before a coach mark measures its control.
    static constexpr std::chrono::milliseconds kGuideSettleDelay{200};

    explicit StudentDashboardScreenController(QVariantMap studentData, QObject *parent = nullptr,
                                              std::chrono::milliseconds guideSettleDelay = kGuideSettleDelay);
    ~StudentDashboardScreenController() override;

    // "slug" as text, else "__new_" + a process-unique number + "_" + microseconds.
    static QString slugFor(const QVariantMap &studentData);

    const StudentDashboardArgs &args() const { return m_args; }
    const QVariantMap &studentData() const { return m_studentData; }
    QString slug() const { return m_args.slug; }
    QString nameText() const { return m_nameText; }
    StudentDashboardController *controller() const;
    // The model as last drawn; before the first drawing, the controller's current one.
    const StudentDashboardState &state() const;
    // The screen drew the controller's current model.
    void markDrawn();

    // Ticked sections: staged, else the record's "online_lesson_sections", else all nine.
    QStringList journeySections() const;
    // False (and nothing staged) when it would clear the last section.
    bool setJourneySection(const QString &id, bool ticked);
    void stageJourneySelection();
    const std::optional<QStringList> &stagedJourney() const { return m_stagedJourney; }
    std::optional<QString> stagedTicketGroup() const { return m_stagedTicketGroup; }
    void setStagedTicketGroup(const std::optional<QString> &group);
    // The staged ticket group, else the drawn one.
    QString effectiveTicketGroup() const;

    CoachmarkTarget guideControl(const QString &name);
    CoachmarkTarget guidePanel(const QString &name);
    // Every name a guide may point at, built or not, and the operation that opens its panel.
    StudentDashboardGuideTargets guideTargets();
    // Opens the panel of a guide section ("crew", "reading" or a station's name; "" for none) and
    // completes once it has settled: after the current frame and, unless motion is reduced, the
    // settle delay.
    QCoro::Task<> revealGuideSection(QString section);
    // Runs a tour unless one is running, in which case the request is dropped. A failing tour
    // still frees the way for the next one and passes its failure on.
    QCoro::Task<> runReadOnlyGuide(std::function<QCoro::Task<>()> run);
    // The dashboard's help list: each guide topic, run through runReadOnlyGuide.
    QList<YarlaScreenHelpAction> helpActions();
    // The full guide starts by itself at most once per screen.
    bool guideStarted() const { return m_guideStarted; }
    void markGuideStarted() { m_guideStarted = true; }
    std::chrono::milliseconds guideSettleDelay() const { return m_guideSettleDelay; }
    void setGuideSettleDelay(std::chrono::milliseconds delay) { m_guideSettleDelay = delay; }

    bool launching() const { return m_launching; }
    bool refreshing() const { return m_refreshing; }
    bool refreshed() const { return m_refreshed; }
    bool exitInProgress() const { return m_exitInProgress; }
    bool savingBeforeExit() const { return m_savingBeforeExit; }
    bool mayClose() const { return m_mayClose; }
    bool guideRunning() const { return m_guideRunning; }
    void setGuideRunning(bool running) { m_guideRunning = running; }
    void setExitInProgress(bool exiting);
    void setSavingBeforeExit(bool saving);
    void setMayClose(bool mayClose);

    QCoro::Task<> ensureLocalStudentRow();
    QCoro::Task<> refreshDashboard();
    QCoro::Task<bool> saveSettings();
    QCoro::Task<> play();
    // The route and arguments a station's play button opens from the drawn model; none when the
    // button's condition fails. Buttons: "play_reading", "play_spelling", "play_percept_reading",
    // "play_percept_spelling", "play_percept_spelling_advanced",
    // "play_percept_spelling_advanced_section", "play_hangman", "play_ticket_mode".
    struct ActivityLaunch
    {
        QString route;
        QVariantMap arguments;
    };
    std::optional<ActivityLaunch> activityLaunch(const QString &button) const;
    // Opens the button's activity; after a perceptual reading run (and a finished spelling run) the
    // learner's results are read again.
    QCoro::Task<> openActivity(QString button);
    // The built-in word-mystery list of a language and school level; "" for anything else.
    static QString hangmanPath(const QString &language, const std::optional<QString> &level);
    using RoutePusher = std::function<QCoro::Task<QVariant>(QString route, QVariant arguments)>;
    void setRoutePusher(RoutePusher pusher) { m_routePusher = std::move(pusher); }

    // Applies a new sight-words file and/or flash time and stores the selection at once.
    QCoro::Task<> saveAdvPercepSettings(std::optional<int> ms, std::optional<QString> story);

    // The lesson player's overrides from the learner's current model.
    static QJsonObject lessonOverrides(const StudentDashboardState &state, const QString &ticketGroup);
    static bool ticketSelected(const QVariantMap &record);

    // Where the learner's latest saved settings came from, for the saved-settings block.
    static QString settingsSourceLabel(const StudentDashboardState &state);
    static QString settingsStatusSummary(const StudentDashboardState &state);
    static QString settingsAvailabilitySummary(const StudentDashboardState &state);
    static bool remoteSettingsAvailable(const StudentDashboardState &state);
    // The trimmed reason the online copy could not be reached; "" when there is none.
    static QString settingsCloudFailureReason(const StudentDashboardState &state);
    // The slug the arcade opens for: the row's "slug", else the screen's, trimmed; none for a
    // learner that is not saved yet.
    std::optional<QString> arcadeSlug() const;

    // The grade an assessment starts at: the first run of digits of "school_grade", else "grade",
    // else "1"; 1 when there is none.
    static int evaluationGrade(const QVariantMap &student);
    // A centre learner's evaluations dialog: true when staff choose to record a new assessment.
    using CentreEvaluations = std::function<QCoro::Task<bool>(QWidget *context, QString name, QString slug)>;
    // What every new screen uses; the app binds the real dialog at start.
    const CentreEvaluations &centreEvaluations() const { return m_centreEvaluations; }
    void setCentreEvaluations(CentreEvaluations dialog) { m_centreEvaluations = std::move(dialog); }

    void setPageFactory(PageFactory factory) { m_pageFactory = std::move(factory); }
    void setPagePusher(PagePusher pusher) { m_pagePusher = std::move(pusher); }
    DashboardCatalogueSource *catalogues() const { return m_catalogues.data(); }
    // Takes ownership.
    void setCatalogues(DashboardCatalogueSource *catalogues);

Q_SIGNALS:
    // Something the screen draws changed.
    void redraw();
    // A notice for the bottom of the screen.
    void message(const QString &text);
    void nameTextChanged(const QString &name);
    void languageChanged(const QString &language);

private:
    static CentreEvaluations &defaultCentreEvaluations();
    void controllerChanged();
    void attachController();

    QVariantMap m_studentData;
    StudentDashboardArgs m_args;
    QString m_nameText;
    std::optional<QString> m_stagedTicketGroup;
    std::optional<QStringList> m_stagedJourney;
    StudentDashboardControllerFamily::Handle m_handle;
    QPointer<StudentDashboardController> m_attached;
    std::optional<StudentDashboardState> m_drawn;
    std::optional<QString> m_lastLanguage;
    QHash<QString, CoachmarkTarget> m_controls;
    QHash<QString, CoachmarkTarget> m_panels;
    QHash<QString, CoachmarkTarget> m_fixed;
    bool m_launching = false;
    bool m_refreshing = false;
    bool m_refreshed = false;
    bool m_mayClose = false;
    bool m_exitInProgress = false;
    bool m_savingBeforeExit = false;
    bool m_guideRunning = false;
    bool m_guideStarted = false;
    std::chrono::milliseconds m_guideSettleDelay;
    bool m_perceptCataloguesReady = false;
    PageFactory m_pageFactory;
    PagePusher m_pagePusher;
    RoutePusher m_routePusher;
    CentreEvaluations m_centreEvaluations;
    QPointer<DashboardCatalogueSource> m_catalogues;
};
