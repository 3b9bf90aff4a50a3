#pragma once

#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "core/stopwatch.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class TimerFactory;

// What the opener of a quick reading check hands it.
struct QuickReadingCheckInputs
{
    QString playerId;
    QString language;
    int level = 1;
    // The passage ids of the player's saved checks, oldest first.
    QStringList recentPassageIds;
    // Completes once the device journal stored the check.
    std::function<QCoro::Task<>(QuickReadingCheckResult)> onSaveResult;
    // Completes with the practice XP the journal granted for the check's round.
    std::function<QCoro::Task<qint64>(ArcadeGameSession)> onSaveRound;
    std::function<void()> onOpenReadingBooster;
    // The stopwatches' monotonic time; the system's when null.
    TimerFactory *timers = nullptr;
    // Shuffles the answer options; a fresh unseeded source when none.
    std::optional<quint32> optionSeed;
};

// One quick reading check from the intro to the saved result, without widgets: the phase, the
// three stopwatches, the pause over the reading and question phases, and a save in two steps
// that never repeats a step that succeeded.
class QuickReadingCheckState : public QObject
{
    Q_OBJECT
public:
    enum class Phase { intro, reading, questions, results };

    // The most practice XP a check's round may carry.
    static constexpr qint64 maxPracticeXp = 1073741824;

    explicit QuickReadingCheckState(QuickReadingCheckInputs inputs, QObject *parent = nullptr);
    ~QuickReadingCheckState() override;

    const QuickReadingCheckInputs &inputs() const { return m_inputs; }
    const ArcadeReadingPassage &passage() const { return m_engine.passage(); }
    const QuickReadingCheckEngine &engine() const { return m_engine; }
    // Per question, in question order, this check's own order of its options.
    const QList<QStringList> &options() const { return m_options; }
    const QString &recordId() const { return m_recordId; }
    bool afrikaans() const { return passage().language == QLatin1String("af"); }
    // The English text, or the Afrikaans one for an Afrikaans passage.
    QString text(const QString &english, const QString &afrikaans) const;

    Phase phase() const { return m_phase; }
    bool paused() const { return m_paused; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    bool resultStored() const { return m_resultStored; }
    bool xpApplied() const { return m_xpApplied; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QuickReadingCheckResult> &result() const { return m_result; }
    std::chrono::microseconds readingElapsed() const { return m_reading.elapsed(); }

    void startReading();
    void doneReading();
    void choose(const QString &option);
    // Any state but active pauses the reading and question phases; active resumes them.
    void applicationStateChanged(Qt::ApplicationState state);
    // Stores the result, then applies its practice XP; a retry runs only what has not succeeded.
    QCoro::Task<> save();
    // The screen closed: the clocks stop and late save results change nothing.
    void close();
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void changed();

private:
    QuickReadingCheckInputs m_inputs;
    QuickReadingCheckEngine m_engine;
    QList<QStringList> m_options;
    QString m_recordId;
    std::optional<ArcadeTime> m_startedAt;
    Phase m_phase = Phase::intro;
    Stopwatch m_total;
    Stopwatch m_reading;
    Stopwatch m_answer;
    bool m_paused = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_resultStored = false;
    bool m_xpApplied = false;
    bool m_open = true;
    std::optional<QString> m_error;
    std::optional<QuickReadingCheckResult> m_result;
};

Q_DECLARE_METATYPE(std::optional<QuickReadingCheckResult>)
