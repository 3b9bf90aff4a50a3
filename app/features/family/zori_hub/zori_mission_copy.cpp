/*
 * Turns one mission map into the wording shown for it, in English or Afrikaans: button label,
 * type, checker, reward, goal and instructions. Small readers at the top interpret the raw map,
 * and the text methods build on them, so a missing or mistyped field is handled in one place. Each
 * call reads the stored mission afresh and changes nothing, so the methods can be called in any
 * order. Wording depends on status, verification and activity kind, with general phrases for
 * values it does not recognise.
 */
#include "features/family/zori_hub/zori_mission_copy.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_practice_target.h"

ZoriMissionCopy::ZoriMissionCopy(bool afrikaans, QVariantMap mission) : m_af(afrikaans), m_mission(std::move(mission))
{
}

QVariantMap ZoriMissionCopy::activity() const
{
    // An activity that is not a map counts as none.
    const QVariant activity = m_mission.value(QStringLiteral("activity"));
    return activity.typeId() == QMetaType::QVariantMap ? activity.toMap() : QVariantMap();
}

// An empty result means no usable kind, which homeTask treats differently from an unknown one.
// Comparing the empty optional with a text is simply false, so callers need no separate test.
std::optional<QString> ZoriMissionCopy::kind() const
{
    const QVariant kind = activity().value(QStringLiteral("kind"));
    if (kind.typeId() != QMetaType::QString)
        return std::nullopt;
    return kind.toString();
}

bool ZoriMissionCopy::parentReview() const
{
    return m_mission.value(QStringLiteral("verification")).toString() == QLatin1String("parent_review");
}

bool ZoriMissionCopy::appCheck() const
{
    return m_mission.value(QStringLiteral("verification")).toString() == QLatin1String("server_completion");
}

// A kind, when present, decides alone: "lesson" with parent_review is not a home task. Only
// without a kind does parent_review make it one.
bool ZoriMissionCopy::homeTask() const
{
    const std::optional<QString> kind = this->kind();
    return kind ? *kind == QLatin1String("home") : parentReview();
}

// True only for practice with a set game and level; plain "arcade" is a different kind with its
// own texts.
bool ZoriMissionCopy::targeted() const
{
    return kind() == QLatin1String("arcade_practice");
}

// Looks up the display title by game id. An id the repository does not know, or a game value that
// is not text, ends in the general practice title, so the sentences built around the name stay
// readable.
QString ZoriMissionCopy::gameName() const
{
    const QVariant game = activity().value(QStringLiteral("game"));
    QString id = game.typeId() == QMetaType::QString ? game.toString() : QString();
    // The mission uses a different id for this game than the repository does, so it must be
    // translated before the lookup. goal() tests the untranslated id.
    if (id == QLatin1String("diraziru"))
        id = QStringLiteral("hangman");
    const std::optional<ArcadeGameDefinition> definition = ArcadeGameRepository::byId(id);
    return definition ? definition->title : QStringLiteral("Arcade practice");
}

std::optional<qint64> ZoriMissionCopy::stars() const
{
    // Stars that are not a whole number count as not confirmed.
    return ZoriAttemptRecords::wholeNumber(m_mission.value(QStringLiteral("stars")));
}

// A whole-number level is formatted as an integer so that its stored numeric type does not show in
// the text; other values are shown in their own text form.
QString ZoriMissionCopy::band() const
{
    const QVariant band = activity().value(QStringLiteral("band"));
    const std::optional<qint64> whole = ZoriAttemptRecords::wholeNumber(band);
    return whole ? QString::number(*whole) : band.toString();
}

QString ZoriMissionCopy::start() const
{
    const std::optional<QString> kind = this->kind();
    // Tested before the kinds because a mission without a kind but with parent approval also
    // counts as a home task. Unrecognised kinds reach the general label at the end.
    if (homeTask())
        return m_af ? QStringLiteral("Lees taak") : QStringLiteral("Read task");
    if (kind == QLatin1String("arcade_practice"))
        return m_af ? QStringLiteral("Begin oefen") : QStringLiteral("Start practice");
    if (kind == QLatin1String("lesson"))
        return m_af ? QStringLiteral("Maak les oop") : QStringLiteral("Open lesson");
    if (kind == QLatin1String("arcade"))
        return m_af ? QStringLiteral("Maak Arcade oop") : QStringLiteral("Open Arcade");
    return m_af ? QStringLiteral("Maak aktiwiteit oop") : QStringLiteral("Open activity");
}

QString ZoriMissionCopy::type() const
{
    const std::optional<QString> kind = this->kind();
    if (kind == QLatin1String("home"))
        return m_af ? QStringLiteral("Huistaak") : QStringLiteral("Home task");
    if (kind == QLatin1String("lesson"))
        return m_af ? QStringLiteral("Kestrova-les") : QStringLiteral("Kestrova lesson");
    if (kind == QLatin1String("arcade"))
        return m_af ? QStringLiteral("Arcade-aktiwiteit") : QStringLiteral("Arcade activity");
    // Combines title and level, so band 3 reads as the game title followed by " · Level 3", or " ·
    // Vlak 3" in Afrikaans.
    if (kind == QLatin1String("arcade_practice"))
        return gameName() + (m_af ? QStringLiteral(" · Vlak ") : QStringLiteral(" · Level ")) + band();
    // Kind "home" has already returned, so this catches only missions with no kind that a parent
    // approves.
    if (homeTask())
        return m_af ? QStringLiteral("Huistaak") : QStringLiteral("Home task");
    return m_af ? QStringLiteral("Kestrova-aktiwiteit") : QStringLiteral("Kestrova activity");
}

// A verification value that is neither of the two known ones is shown as still needing a check, so
// the text does not promise who will do it.
QString ZoriMissionCopy::checker() const
{
    if (parentReview())
        return m_af ? QStringLiteral("Ouergoedkeuring") : QStringLiteral("Parent approval");
    if (appCheck())
        return m_af ? QStringLiteral("Deur Kestrova nagegaan") : QStringLiteral("Checked by Kestrova");
    return m_af ? QStringLiteral("Voltooiing moet nagegaan word") : QStringLiteral("Completion check needed");
}

// The order of the cases matters. An unknown amount comes first so it is not shown as 0, and 0
// comes before the status so an approved practice mission does not read as having earned
// something. An amount of 20 gives "20 Reduz", or "20 Reduz earned" once approved.
QString ZoriMissionCopy::reward() const
{
    const std::optional<qint64> stars = this->stars();
    if (!stars)
        return m_af ? QStringLiteral("Reduz is nie bevestig nie") : QStringLiteral("Reduz not confirmed");
    if (*stars == 0)
        return m_af ? QStringLiteral("Slegs oefening · geen Reduz") : QStringLiteral("Practice only · no Reduz");
    if (m_mission.value(QStringLiteral("status")).toString() == QLatin1String("APPROVED"))
        return QString::number(*stars) + (m_af ? QStringLiteral(" Reduz verdien") : QStringLiteral(" Reduz earned"));
    return QString::number(*stars) + QStringLiteral(" Reduz");
}

QString ZoriMissionCopy::goal() const
{
    // A missing or unusable percentage counts as 0, which selects the wording without an accuracy
    // demand.
    const qint64 p =
        ZoriAttemptRecords::wholeNumber(activity().value(QStringLiteral("minimumAccuracyPercent"))).value_or(0);
    const bool word = activity().value(QStringLiteral("game")).toString() == QLatin1String("diraziru");
    if (word) {
        if (p == 0)
            return m_af ? QStringLiteral("Los een woord op") : QStringLiteral("Solve one word");
        // Only %1 is replaced and the percent sign after it stays, so 80 reads "at least 80%
        // accuracy".
        return m_af ? QStringLiteral("Los ’n woord met minstens %1% akkuraatheid op").arg(p)
                    : QStringLiteral("Solve a word with at least %1% accuracy").arg(p);
    }
    if (p == 0)
        return m_af ? QStringLiteral("Voltooi een rondte") : QStringLiteral("Complete one round");
    // Round-based games state the target as a number of correct answers out of 8, converted by
    // ZoriPracticeTarget so the text follows the rule kept there.
    const qint64 n = ZoriPracticeTarget::correctOfEight(p);
    return m_af ? QStringLiteral("Kry minstens %1 uit 8 reg").arg(n) : QStringLiteral("Get at least %1 of 8 correct").arg(n);
}

QString ZoriMissionCopy::instructions(bool kid) const
{
    return m_af ? afrikaansInstructions(kid) : englishInstructions(kid);
}

// Status is examined first, then who checks the mission. PENDING, APPROVED, CANCELLED and EXPIRED
// have their own sentences; other statuses, ACTIVE among them, continue to the explanation of how
// to complete it. The Afrikaans method below is written out separately, so a change of meaning
// here has to be made there as well.
QString ZoriMissionCopy::englishInstructions(bool kid) const
{
    const QString status = m_mission.value(QStringLiteral("status")).toString();
    // An unconfirmed amount and 0 both give false, so reward phrases appear only when a positive
    // amount is known.
    const bool s = stars().value_or(0) > 0;
    const std::optional<QString> kind = this->kind();
    if (status == QLatin1String("PENDING")) {
        if (!kid)
            return QStringLiteral("Check the completed activity, then approve or ask your child to try again.");
        return s ? QStringLiteral("Sent to your parent. Your Reduz have not been awarded yet.")
                 : QStringLiteral("Sent to your parent for approval.");
    }
    if (status == QLatin1String("APPROVED"))
        return s ? QStringLiteral("Completed and checked. This award is saved in your Reduz history.")
                 : QStringLiteral("Practice completed and checked.");
    if (status == QLatin1String("CANCELLED"))
        return QStringLiteral("This mission has been cancelled.");
    // Returns before the verification branches, so an expired mission shows its deadline text even
    // though the controller may still verify it.
    if (status == QLatin1String("EXPIRED"))
        return QStringLiteral("The deadline for this mission has passed.");
    if (parentReview()) {
        if (kid) {
            const QString task = homeTask()                     ? QStringLiteral("Finish the home task")
                : kind == QLatin1String("lesson")              ? QStringLiteral("Complete the lesson")
                                                               : QStringLiteral("Play the Arcade activity");
            return task + QStringLiteral(", then tap I finished. Your parent checks it")
                + (s ? QStringLiteral(" before you earn Reduz") : QString()) + QLatin1Char('.');
        }
        return QStringLiteral("Your child completes ") + (homeTask() ? QStringLiteral("the task") : QStringLiteral("the activity"))
            + QStringLiteral(" in Kid Mode and taps I finished. You check it")
            + (s ? QStringLiteral(" before awarding Reduz") : QString()) + QLatin1Char('.');
    }
    if (appCheck()) {
        if (kind == QLatin1String("arcade_practice")) {
            // This is the language the game is to be played in, taken from the activity. It is
            // independent of `m_af`, so English instructions can ask for a round in Afrikaans.
            const bool af = activity().value(QStringLiteral("language")).toString() == QLatin1String("af");
            return goal() + QStringLiteral(" in ") + gameName() + QStringLiteral(", Level ") + band() + QStringLiteral(", ")
                + (af ? QStringLiteral("Afrikaans") : QStringLiteral("English"))
                + QStringLiteral(". Kestrova checks your result. Keep your normal Revez and XP; return to My Team to confirm ")
                + (s ? QStringLiteral("the extra Reduz") : QStringLiteral("completion")) + QLatin1Char('.');
        }
        // Any kind other than "arcade" gets the lesson sentence here, including a missing one.
        // From appCheck on, `kid` plays no part: parent and child read the same text.
        const QString lead = kind == QLatin1String("arcade")
            ? QStringLiteral("Complete one Arcade mission. Other games do not finish this mission. Revez and XP follow "
                             "normal Kestrova rules. Return to My Team to confirm these Reduz.")
            : QStringLiteral("Complete your Kestrova lesson.");
        return lead + QStringLiteral(" Kestrova checks completion") + (s ? QStringLiteral(" before awarding Reduz") : QString())
            + QLatin1Char('.');
    }
    return QStringLiteral("Connect and refresh to confirm how this mission is checked.");
}

// Follows the same order of status and verification as the English method, but the sentences are
// not translated piece by piece: the parent's text names no home task, and the app-checked kinds
// share one closing sentence.
QString ZoriMissionCopy::afrikaansInstructions(bool kid) const
{
    const QString status = m_mission.value(QStringLiteral("status")).toString();
    const bool s = stars().value_or(0) > 0;
    const std::optional<QString> kind = this->kind();
    if (status == QLatin1String("PENDING")) {
        if (!kid)
            return QStringLiteral("Gaan die voltooide aktiwiteit na. Keur dit goed of vra jou speler om weer te probeer.");
        return QStringLiteral("Aan jou ouer gestuur vir goedkeuring.")
            + (s ? QStringLiteral(" Jou Reduz is nog nie toegeken nie.") : QString());
    }
    if (status == QLatin1String("APPROVED"))
        return s ? QStringLiteral("Voltooi en nagegaan. Die beloning is in jou Zori-geskiedenis gestoor.")
                 : QStringLiteral("Oefening voltooi en nagegaan.");
    if (status == QLatin1String("CANCELLED"))
        return QStringLiteral("Hierdie missie is gekanselleer.");
    if (status == QLatin1String("EXPIRED"))
        return QStringLiteral("Die sperdatum vir hierdie missie is verby.");
    if (parentReview()) {
        // The task phrase distinguishes only home task and activity, where the English text also
        // names lesson and Arcade.
        if (kid)
            return QStringLiteral("Voltooi ") + (homeTask() ? QStringLiteral("die huistaak") : QStringLiteral("die aktiwiteit"))
                + QStringLiteral(" en tik Ek is klaar. Jou ouer gaan dit na")
                + (s ? QStringLiteral(" voordat jy Reduz verdien") : QString()) + QLatin1Char('.');
        return QStringLiteral("Jou speler voltooi die aktiwiteit in Kindermodus en tik Ek is klaar. Jy gaan dit na")
            + (s ? QStringLiteral(" voordat Reduz toegeken word") : QString()) + QLatin1Char('.');
    }
    if (appCheck()) {
        QString lead;
        if (kind == QLatin1String("arcade_practice")) {
            // Again the play language of the activity, not the language of this text.
            const bool af = activity().value(QStringLiteral("language")).toString() == QLatin1String("af");
            lead = goal() + QStringLiteral(" in ") + gameName() + QStringLiteral(", Vlak ") + band() + QStringLiteral(", ")
                + (af ? QStringLiteral("Afrikaans") : QStringLiteral("Engels")) + QLatin1Char('.');
        } else if (kind == QLatin1String("arcade")) {
            lead = QStringLiteral("Voltooi een Arcade-missie. Ander speletjies voltooi nie hierdie missie nie.");
        } else {
            lead = QStringLiteral("Voltooi jou Kestrova-les.");
        }
        // Appended to all three leads, so each lead must be a finished sentence. The ending names
        // the bonus only when a positive amount is known, otherwise just completion.
        return lead + QStringLiteral(" Kestrova gaan voltooiing na. Gewone Revez- en XP-reëls geld. Keer terug na My Span om ")
            + (s ? QStringLiteral("die Zori-bonus") : QStringLiteral("voltooiing")) + QStringLiteral(" te bevestig.");
    }
    return QStringLiteral("Koppel en verfris om te bevestig hoe hierdie missie nagegaan word.");
}
