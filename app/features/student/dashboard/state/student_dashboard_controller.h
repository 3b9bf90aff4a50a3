#pragma once

#include "core/auto_dispose_family.h"
#include "features/student/dashboard/state/student_dashboard_state.h"

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The arguments of one learner's dashboard; two are the same dashboard when their slugs match.
struct StudentDashboardArgs
{
    QString slug;
    QVariantMap student;

    friend bool operator==(const StudentDashboardArgs &a, const StudentDashboardArgs &b) { return a.slug == b.slug; }
};

inline size_t qHash(const StudentDashboardArgs &args, size_t seed = 0)
{
    return qHash(args.slug, seed);
}

struct SaveSettingsResult
{
    // The programme reached the local database and the settings repository (also when the
    // backend has not confirmed it yet).
    bool saved = false;
};

struct StorySelectionResult
{
    QString slugToStore;
    QString labelToStore;
};

// A typed story choice as stored: its slug (upper case, without white space) and its label.
StorySelectionResult parseStorySelection(const QString &text);

struct SettingsSaveResult;

// The story lists the adjustments move through; by default the built-in assets.
class AdjustmentStoryLists
{
public:
    virtual ~AdjustmentStoryLists() = default;
    // The names of the reading stories of a language and level.
    virtual QCoro::Task<QStringList> storyNames(QString language, QString level);
    virtual QCoro::Task<QStringList> perceptReadingFiles();
    virtual QCoro::Task<QStringList> perceptSpellingFiles();
};

// How long the cloud results refresh waits for each of its sources.
struct StudentDashboardLimits
{
    std::chrono::milliseconds reconcile{6000};
    std::chrono::milliseconds cloudResults{4000};
    std::chrono::milliseconds homeResults{4000};
};

// Owns one learner's StudentDashboardState: loads it from the device, the cloud and the gateway,
// and publishes every new value through changed(). Operations interleave at their waits; each
// reads the current model again after a wait, so changes published meanwhile survive. A
// controller may go while its work waits: that work then publishes nothing.
class StudentDashboardController : public QObject
{
    Q_OBJECT
public:
    using Limits = StudentDashboardLimits;

    explicit StudentDashboardController(Limits limits = {}, QObject *parent = nullptr);
    ~StudentDashboardController() override;

    const StudentDashboardState &state() const { return m_state; }

    // Keeps the arguments (the first call only), publishes the first model and schedules the
    // loads; none of them runs before this returns.
    const StudentDashboardState &build(StudentDashboardArgs args);

    // The record's "slug" when not empty, else the arguments' slug.
    QString slug() const;

    QCoro::Task<> refreshStudentFromDb();
    QCoro::Task<> refreshResults();
    // The full refresh behind the dashboard's refresh action. A failed settings read ends it.
    QCoro::Task<> refreshDashboardSync();
    void applySettingsToState(const QVariantMap &settings);

    // Each setter publishes one new model at once and changes the model's copy of the record;
    // only the word-mystery level is stored.
    void setLanguage(const QString &language);
    void setLevel(const QString &level);
    void setStorySelection(const std::optional<QString> &story, const std::optional<QString> &txt,
                           const std::optional<QString> &spl, const std::optional<QString> &bgp,
                           const std::optional<QString> &label = std::nullopt);
    void setReadingModeLabel(const QString &labelOrCode);
    void setReadingWpm(int wpm);
    void setSpellingFlashSpeed(int ms);
    void setPerceptWpm(int wpm);
    void setPerceptReadingStory(const QString &file);
    void setPerceptSpellingStory(const QString &file);
    void setPerceptSpellingMs(double ms);
    void setPerceptGroup(const QString &group);
    void setPerceptCategory(const QString &category);
    void setAdvPerceptStory(const QString &file);
    void setAdvPerceptSpeed(int ms);
    void setTicketGroup(const QString &group);
    void setTicketSpeed(double ms);
    void setTicketMode(const QString &mode);
    void setHangmanLevel(const QString &level);
    // A list of section ids or its JSON text; an unreadable selection changes nothing.
    void setLessonSections(const QVariant &sections);

    QCoro::Task<SaveSettingsResult> saveSettings(QString name);
    // Stores and queues without waiting for the send; nothing is reloaded.
    QCoro::Task<bool> saveSettingsQuick(QString name);
    QCoro::Task<> saveTicketSettings();
    QCoro::Task<> persistAdvPercepSelection();

    // The learner record columns a save writes.
    QVariantMap buildUpdatePayload(const QString &name) const;
    QVariantMap buildIdentitySettingsFromPayload(const QVariantMap &payload) const;
    // A real rounds half away from zero; a text is read as a whole number, else as a rounded real.
    static std::optional<qint64> toInt(const QVariant &value);

    // The input of the adjustments from result rows: the newest scores; none without a score.
    static std::optional<AdjustmentsInput> createAdjustmentsInput(const QList<QVariantMap> &rows);
    // Computes the adjustments for the input unless they are held or being computed; the last
    // requested input wins.
    QCoro::Task<> ensureAdjustments(AdjustmentsInput input);
    QCoro::Task<QVariantMap> computeAdjustments(bool keepPerceptReadingSpeed, double compScore, double perceptSpellScore,
                                                double spellScore);
    int readingSpeedCandidate() const;
    int perceptReadingSpeedCandidate() const;
    // The entry after `current` (compared ignoring case); the first for an unknown or empty one.
    static std::optional<QString> nextOf(const std::optional<QString> &current, const QStringList &list);
    void setStoryLists(std::shared_ptr<AdjustmentStoryLists> lists);

    // "Word-for-word", "Line-by-line" or "Full".
    static QString displayFromCode(const QString &code);
    // "word", "line" or "full".
    static QString codeFromDisplay(const QString &label);

    // A copy of the learner record with its story slug and label and its perceptual file codes in
    // canonical form; the perceptual reading file is always set.
    static QVariantMap normalizeStudent(const QVariantMap &student);
    // A copy of `base` with every change written over it, nulls included.
    static QVariantMap updateStudentFields(const QVariantMap &base, const QVariantMap &changes);

Q_SIGNALS:
    void changed();

private:
    void publish(StudentDashboardState state);
    void publishChanges(const StudentDashboardState::Changes &changes);
    void patchStudent(StudentDashboardState::Changes changes, const QVariantMap &recordChanges);
    void applySaveStatus(const SettingsSaveResult &result);

    QCoro::Task<> loadResults();
    QCoro::Task<> loadSavedSelections();
    QCoro::Task<> loadSettingsFromIdentity();
    QCoro::Task<> loadCentreStoryLabels();
    void scheduleRemoteResultsRefresh(const QString &studentSlug, const QVariantMap &record);
    static QCoro::Task<> runRemoteResultsRefresh(QPointer<StudentDashboardController> self, quint64 id, Limits limits,
                                                 QString studentSlug, QVariantMap record);
    static QCoro::Task<> refreshResultsFromCloud(QPointer<StudentDashboardController> self, Limits limits,
                                                 QString studentSlug, QVariantMap record);
    static QList<QVariantMap> mergeResults(const QList<QVariantMap> &local, const QList<QVariantMap> &other,
                                           const QString &studentSlug);

    QCoro::Task<QVariantMap> runAdjustmentsCalculation(AdjustmentsInput input);
    QCoro::Task<QStringList> sortedStoryNames(QString language, QString level);

    using Operation = QCoro::Task<> (StudentDashboardController::*)();
    static QCoro::Task<> afterBuild(QPointer<StudentDashboardController> self, Operation operation);

    Limits m_limits;
    StudentDashboardState m_state;
    std::optional<StudentDashboardArgs> m_args;
    bool m_refreshStarted = false;
    quint64 m_pendingRefreshId = 0;
    quint64 m_refreshSerial = 0;
    QString m_pendingRefreshSlug;
    std::shared_ptr<AdjustmentStoryLists> m_storyLists;
};

using StudentDashboardControllerFamily = AutoDisposeFamily<StudentDashboardArgs, std::shared_ptr<StudentDashboardController>>;

// One controller per learner for as long as something watches it; the first watch builds it.
StudentDashboardControllerFamily &studentDashboardControllerProvider();
