#pragma once

#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QList>
#include <QString>

class ArcadePlatformSnapshot;

// Whether the arcade should suggest a professional reading assessment, and the plain-text
// summary an adult may hand to a professional. Holds no state; nothing leaves the device here.
class ArcadeReferralService
{
public:
    ArcadeReferralService() = delete;

    // Only after three weak comparable reading checks at least two weeks apart, with regular
    // recorded Reading Booster practice between the first and the third.
    static bool shouldSuggestSupport(const ArcadePlatformSnapshot &snapshot);
    // The same over the parts of a journal the hint reads: the profile language, the saved reading
    // checks and the rounds (borrowed for the call).
    static bool shouldSuggestSupport(const QString &profileLanguage,
                                     const QList<const QuickReadingCheckResult *> &checks,
                                     const QList<const ArcadeGameSession *> &rounds);

    // Ten lines (fourteen with a reading check) joined by "\n", without a final line feed. The
    // learner's name is written as given.
    static QString summary(const ArcadePlatformSnapshot &snapshot, const QString &learnerName);
};
