#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_assessment_definition.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// A module page reports its finished round through this and shows the practice XP it answers.
using ArcadeModuleCompletion = std::function<QCoro::Task<qint64>(ArcadeGameSession)>;

// What the opener of a battery check hands it.
struct ArcadeAssessmentInputs
{
    ArcadeAssessmentDefinition definition;
    QString playerId;
    QString language;
    int difficulty = 1;
    // Written into every module round.
    QString appVersion;
    std::function<QCoro::Task<>(ArcadeAssessmentResult)> onSave;
    // The page that plays one module game and reports its round through the completion.
    std::function<QWidget *(const ArcadeGameDefinition &, ArcadeModuleCompletion)> moduleBuilder;
};

// One battery check without widgets: the module rounds captured under the check's protocol, the
// result built from them and its one save. The page pushing is handed in by the screen.
class ArcadeAssessmentState : public QObject
{
    Q_OBJECT
public:
    using PagePusher = std::function<QCoro::Task<QVariant>(QWidget *)>;

    // Throws StateError("This Arcade check is not available.") for inputs no check can start with.
    static void validate(const ArcadeAssessmentInputs &inputs);

    // Validates first.
    ArcadeAssessmentState(ArcadeAssessmentInputs inputs, PagePusher pushPage, QObject *parent = nullptr);

    const ArcadeAssessmentDefinition &definition() const { return m_definition; }
    const QString &playerId() const { return m_playerId; }
    const QString &language() const { return m_language; }
    int difficulty() const { return m_difficulty; }
    const QString &resultId() const { return m_resultId; }
    bool afrikaans() const { return m_language == QLatin1String("af"); }
    QString text(const QString &english, const QString &afrikaans) const;

    const QList<ArcadeGameSession> &modules() const { return m_modules; }
    bool moduleOpen() const { return m_moduleOpen; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<ArcadeAssessmentResult> &result() const { return m_result; }

    // The opener's current inputs: once they name another player, check, language or difficulty
    // than at the start, the check stops for good.
    void updateInputs(const QString &playerId, const QString &assessmentId, const QString &language, int difficulty);
    bool samePlayer() const;

    // Opens the next module's page and, after the last, builds the result.
    QCoro::Task<> nextModule();
    // Takes the round module `index` reported; throws StateError with the reason it is refused.
    qint64 capture(const ArcadeGameSession &round, qsizetype index);
    QCoro::Task<> save();
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void changed();

private:
    ArcadeAssessmentDefinition m_definition;
    QString m_playerId;
    QString m_language;
    int m_difficulty = 1;
    QString m_appVersion;
    std::function<QCoro::Task<>(ArcadeAssessmentResult)> m_onSave;
    std::function<QWidget *(const ArcadeGameDefinition &, ArcadeModuleCompletion)> m_moduleBuilder;
    PagePusher m_pushPage;
    QString m_resultId;

    QString m_currentPlayerId;
    QString m_currentAssessmentId;
    QString m_currentLanguage;
    int m_currentDifficulty = 1;

    QList<ArcadeGameSession> m_modules;
    bool m_moduleOpen = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_open = true;
    std::optional<QString> m_error;
    std::optional<ArcadeAssessmentResult> m_result;
};

Q_DECLARE_METATYPE(std::optional<ArcadeAssessmentResult>)
