/*
 * Translates a dashboard text by looking up its exact English wording, and returns that wording
 * unchanged unless the widget's copy is Afrikaans. The table here is tried before FamilyCopy, so
 * an entry in it wins over one for the same text there.
 */
#include "screens/parent_dashboard/parent_dashboard_texts.h"

#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"

#include <QHash>

namespace {

const QHash<QString, QString> &afrikaans()
{
    // Keys must match the callers' English character for character, including the curly
    // apostrophes and the trailing space of "Create failed: ". A text reworded on one side only
    // misses this table without any error and goes on to FamilyCopy.
    static const QHash<QString, QString> s_table{
        {QStringLiteral("Kestrova player"), QStringLiteral("Kestrova-speler")},
        {QStringLiteral("Your child"), QStringLiteral("Jou kind")},
        {QStringLiteral("Couldn’t refresh. Showing your last loaded details."),
         QStringLiteral("Kon nie verfris nie. Jou laaste gelaaide besonderhede word gewys.")},
        {QStringLiteral("Couldn’t load your family. Please try again."),
         QStringLiteral("Kon nie jou gesin laai nie. Probeer asseblief weer.")},
        {QStringLiteral("Missing parent ID. Please log in again."),
         QStringLiteral("Ouer-ID ontbreek. Meld asseblief weer aan.")},
        {QStringLiteral("Create failed: "), QStringLiteral("Skep het misluk: ")},
        {QStringLiteral("No affiliated centre found yet. Join or request a tenant first."),
         QStringLiteral("Nog geen geaffilieerde sentrum gevind nie. Sluit eers by ’n sentrum aan of vra om aan te sluit.")},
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
    return FamilyCopy(true).text(english);
}
