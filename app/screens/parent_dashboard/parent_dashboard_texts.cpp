#include "screens/parent_dashboard/parent_dashboard_texts.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "ui/kestrova_copy.h"

#include <QHash>

namespace {

const QHash<QString, QString> &afrikaans()
{
    static const QHash<QString, QString> s_table{
        {QStringLiteral("Your account"), QStringLiteral("Jou rekening")},
        {QStringLiteral("Your profile, preferences and sign out"), QStringLiteral("Jou profiel, voorkeure en afmeld")},
        {QStringLiteral("Add a child"), QStringLiteral("Voeg ’n kind by")},
        {QStringLiteral("Create a player or connect a learner"), QStringLiteral("Skep ’n speler of koppel ’n leerder")},
        {QStringLiteral("Your parent profile"), QStringLiteral("Jou ouerprofiel")},
        {QStringLiteral("Your captain and parent ID"), QStringLiteral("Jou kaptein en ouer-ID")},
        {QStringLiteral("Connect to Vuvivovo Dereds"), QStringLiteral("Koppel aan Leerwêrelde")},
        {QStringLiteral("Connect your first provider or explore more Vuvivovo Dereds"),
         QStringLiteral("Koppel jou eerste verskaffer of verken meer Leerwêrelde")},
        {QStringLiteral("How rewards work"), QStringLiteral("Hoe belonings werk")},
        {QStringLiteral("Revez, XP and achievements"), QStringLiteral("Revez, XP en prestasies")},
        {QStringLiteral("Kestrova player"), QStringLiteral("Kestrova-speler")},
        {QStringLiteral("Your child"), QStringLiteral("Jou kind")},
        {QStringLiteral("Account & Settings"), QStringLiteral("Rekening en instellings")},
        {QStringLiteral("Legal & Policies"), QStringLiteral("Regsake en beleide")},
        {QStringLiteral("Log out"), QStringLiteral("Meld af")},
        {QStringLiteral("Couldn’t refresh. Showing your last loaded details."),
         QStringLiteral("Kon nie verfris nie. Jou laaste gelaaide besonderhede word gewys.")},
        {QStringLiteral("Couldn’t load your family. Please try again."),
         QStringLiteral("Kon nie jou gesin laai nie. Probeer asseblief weer.")},
        {QStringLiteral("Missing parent ID. Please log in again."),
         QStringLiteral("Ouer-ID ontbreek. Meld asseblief weer aan.")},
        {QStringLiteral("Create failed: "), QStringLiteral("Skep het misluk: ")},
    };
    return s_table;
}

} // namespace

QString dashboardText(const QWidget *widget, const QString &english)
{
    if (!KestrovaCopy::of(widget).isAfrikaans())
        return english;
    const auto found = afrikaans().constFind(english);
    if (found != afrikaans().constEnd())
        return *found;
    return FamilyV3Copy(true).text(english);
}
