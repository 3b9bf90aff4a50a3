/*
 * Translates the registration texts from English to Afrikaans, using the English wording itself as
 * the key. Callers pass a widget and an English text to registrationText, which asks KestrovaCopy
 * for the language around that widget and then consults one table shared by the whole program. A
 * text is looked up whole first; a failed franchise lookup, which joins a fixed line and a reason,
 * is then split and translated in two parts. Whatever has no row comes back in English, so a
 * missing translation never blanks a label.
 */
#pragma once

#include "ui/kestrova_copy.h"

#include <QHash>
#include <QString>

class QWidget;

// Keys must equal the text passed to registrationText character for character, including case,
// punctuation and trailing spaces. "Students / Players" and "Students / players" are therefore
// separate rows, and so are "Nearest franchise" and "Nearest franchise: ". When an English text
// changes on a screen, its key has to change with it, or that text silently falls back to English.
// Keep the %1 and %2 markers in both columns, since the caller's values have to land in the
// translated sentence as well.
inline const QHash<QString, QString> &registrationAfrikaansTexts()
{
    // Filled on the first call and kept until the program ends, which is why a reference can be
    // handed out. As the function is inline, all source files that include this header share the
    // one table. If a key is entered twice, the later row replaces the earlier one without any
    // warning, so search for the English text before adding a row.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Location"), QStringLiteral("Ligging")},
        {QStringLiteral("Parent"), QStringLiteral("Ouer")},
        {QStringLiteral("Students"), QStringLiteral("Leerders")},
        {QStringLiteral("Review"), QStringLiteral("Hersien")},
        {QStringLiteral("Name"), QStringLiteral("Naam")},
        {QStringLiteral("Surname"), QStringLiteral("Van")},
        {QStringLiteral("Email"), QStringLiteral("E-pos")},
        {QStringLiteral("Confirm email"), QStringLiteral("Bevestig e-pos")},
        {QStringLiteral("Phone number"), QStringLiteral("Foonnommer")},
        {QStringLiteral("Back"), QStringLiteral("Terug")},
        {QStringLiteral("Previous step"), QStringLiteral("Vorige stap")},
        {QStringLiteral("Continue"), QStringLiteral("Gaan voort")},
        {QStringLiteral("Add"), QStringLiteral("Voeg by")},
        {QStringLiteral("Zentaro Registration"), QStringLiteral("Zentaro-registrasie")},
        {QStringLiteral("Step %1 of 4: %2"), QStringLiteral("Stap %1 van 4: %2")},
        {QStringLiteral("Missing franchise link. Go back and retry."),
         QStringLiteral("Die franchiseskakel ontbreek. Gaan terug en probeer weer.")},
        {QStringLiteral("Share location to find your nearest Zentaro franchise and registration link."),
         QStringLiteral("Deel jou ligging om jou naaste Zentaro-franchise en registrasieskakel te vind.")},
        {QStringLiteral("Use location and find franchise"), QStringLiteral("Gebruik ligging en vind franchise")},
        {QStringLiteral("Finding nearest franchise..."), QStringLiteral("Soek die naaste franchise...")},
        {QStringLiteral("Continue to Parent Details"), QStringLiteral("Gaan voort na ouerbesonderhede")},
        {QStringLiteral("Nearest franchise: "), QStringLiteral("Naaste franchise: ")},
        {QStringLiteral("Parent information"), QStringLiteral("Ouerinligting")},
        {QStringLiteral("These details will be used for the franchise application form."),
         QStringLiteral("Hierdie besonderhede word vir die franchise se aansoekvorm gebruik.")},
        {QStringLiteral("Students / Players"), QStringLiteral("Leerders / Spelers")},
        {QStringLiteral("Students / players"), QStringLiteral("Leerders / spelers")},
        {QStringLiteral("Add one or more students that should be included in the application."),
         QStringLiteral("Voeg een of meer leerders by wat by die aansoek ingesluit moet word.")},
        {QStringLiteral("Remove student"), QStringLiteral("Verwyder leerder")},
        {QStringLiteral("Player label (e.g. Grade 3 / Player 1)"),
         QStringLiteral("Spelerbenaming (bv. Graad 3 / Speler 1)")},
        {QStringLiteral("Student %1"), QStringLiteral("Leerder %1")},
        {QStringLiteral("Franchise link missing. Go back and find your nearest franchise again."),
         QStringLiteral("Die franchiseskakel ontbreek. Gaan terug en soek weer jou naaste franchise.")},
        {QStringLiteral("Review and confirm"), QStringLiteral("Hersien en bevestig")},
        {QStringLiteral("Nearest franchise"), QStringLiteral("Naaste franchise")},
        {QStringLiteral("Parent details"), QStringLiteral("Ouerbesonderhede")},
        {QStringLiteral("I confirm the details are correct and ready for submission."),
         QStringLiteral("Ek bevestig dat die besonderhede korrek is en gereed is om ingedien te word.")},
        {QStringLiteral("Open Application Form"), QStringLiteral("Maak aansoekvorm oop")},
        // Messages of the flow and the franchise lookup.
        {QStringLiteral("Please confirm that all information is correct before continuing."),
         QStringLiteral("Bevestig asseblief dat al die inligting korrek is voordat jy voortgaan.")},
        {QStringLiteral("Phone number is required."), QStringLiteral("’n Foonnommer is nodig.")},
        {QStringLiteral("Enter a valid phone number with country code if possible."),
         QStringLiteral("Voer ’n geldige foonnommer in, met die landkode indien moontlik.")},
        {QStringLiteral("Enter a valid name."), QStringLiteral("Voer ’n geldige naam in.")},
        {QStringLiteral("Enter a valid surname."), QStringLiteral("Voer ’n geldige van in.")},
        {QStringLiteral("Enter a valid email address."), QStringLiteral("Voer ’n geldige e-posadres in.")},
        {QStringLiteral("Confirm your email address."), QStringLiteral("Bevestig jou e-posadres.")},
        {QStringLiteral("Email addresses do not match."), QStringLiteral("Die e-posadresse stem nie ooreen nie.")},
        {QStringLiteral("Add at least one student."), QStringLiteral("Voeg ten minste een leerder by.")},
        {QStringLiteral("Enter a label for this player."), QStringLiteral("Voer ’n benaming vir hierdie speler in.")},
        {QStringLiteral("Could not determine nearest franchise. "),
         QStringLiteral("Kon nie die naaste franchise bepaal nie. ")},
        {QStringLiteral("Failed to contact registration service"),
         QStringLiteral("Kon nie die registrasiediens bereik nie")},
        {QStringLiteral("Registration service returned an unexpected response."),
         QStringLiteral("Die registrasiediens het ’n onverwagte antwoord gegee.")},
        {QStringLiteral("Location services are disabled on this device."),
         QStringLiteral("Liggingsdienste is op hierdie toestel afgeskakel.")},
        {QStringLiteral("Location permission is permanently denied. Enable it in app settings."),
         QStringLiteral("Toestemming vir ligging is permanent geweier. Skakel dit in die toepassing se instellings aan.")},
        {QStringLiteral("Location permission is required to find your nearest franchise."),
         QStringLiteral("Toestemming vir ligging is nodig om jou naaste franchise te vind.")},
        {QStringLiteral("Timed out while fetching your location. Please try again."),
         QStringLiteral("Dit het te lank geneem om jou ligging te kry. Probeer asseblief weer.")},
        {QStringLiteral("Could not fetch your current location. Please try again."),
         QStringLiteral("Kon nie jou huidige ligging kry nie. Probeer asseblief weer.")},
        {QStringLiteral("The registration response is missing the nearest franchise or URL."),
         QStringLiteral("Die registrasie-antwoord bevat nie die naaste franchise of skakel nie.")},
        {QStringLiteral("The registration URL returned by the server is invalid."),
         QStringLiteral("Die registrasieskakel wat die bediener gegee het, is ongeldig.")},
        // The franchise application form.
        {QStringLiteral("Franchise Application"), QStringLiteral("Franchise-aansoek")},
        {QStringLiteral("Reload"), QStringLiteral("Laai weer")},
        {QStringLiteral("Review the franchise form, then tap submit inside the form."),
         QStringLiteral("Hersien die franchisevorm en tik dan op indien binne-in die vorm.")},
        {QStringLiteral("View details"), QStringLiteral("Bekyk besonderhede")},
        {QStringLiteral("Copy all"), QStringLiteral("Kopieer alles")},
        {QStringLiteral("Registration Details"), QStringLiteral("Registrasiebesonderhede")},
        {QStringLiteral("Parent: "), QStringLiteral("Ouer: ")},
        {QStringLiteral("Email: "), QStringLiteral("E-pos: ")},
        {QStringLiteral("Phone: "), QStringLiteral("Foon: ")},
        {QStringLiteral("Registration details copied to clipboard."),
         QStringLiteral("Registrasiebesonderhede is na die knipbord gekopieer.")},
        {QStringLiteral("Autofill could not run on this form. You can still fill manually."),
         QStringLiteral("Outovul kon nie op hierdie vorm werk nie. Jy kan dit steeds self invul.")},
        {QStringLiteral("Autofill attempted but no matching fields were found. Fill manually using the details below."),
         QStringLiteral("Outovul is probeer, maar geen passende velde is gevind nie. Vul dit self in met die "
                        "besonderhede hieronder.")},
        {QStringLiteral("Autofill completed: %1/%2 fields filled. Review before submitting."),
         QStringLiteral("Outovul voltooi: %1/%2 velde ingevul. Hersien voordat jy indien.")},
        // The way back after registering.
        {QStringLiteral("Could not open sign-in. Please try again."),
         QStringLiteral("Kon nie aanmelding oopmaak nie. Probeer asseblief weer.")},
        {QStringLiteral("Sign in to your Vuvivovo Dered"), QStringLiteral("Meld aan by jou Vuvivovo Dered")},
        {QStringLiteral("After your provider confirms registration, sign in with your Vuvivovo Dered details. "
                        "Opening or submitting the form does not connect your account."),
         QStringLiteral("Wanneer jou verskaffer die registrasie bevestig, meld aan met jou Vuvivovo Dered-besonderhede. "
                        "Om die vorm oop te maak of in te dien, koppel nie jou rekening nie.")},
    };
    return texts;
}
// The registration screens' texts are written in English; when the language around `widget` is
// Afrikaans each one reads its Afrikaans row, and texts without a row stay as written.
inline QString registrationText(const QWidget *widget, const QString &english)
{
    // The language is read on each call and the result is a plain string with no tie to the
    // widget. A label that is already filled keeps its old language until its text is requested
    // and set again.
    if (!KestrovaCopy::of(widget).isAfrikaans())
        return english;
    const QHash<QString, QString> &texts = registrationAfrikaansTexts();
    // The whole text is tried before any splitting, so ordinary labels end here. The failed-lookup
    // line on its own, with its trailing space and no reason, also matches its row here and does
    // not reach the prefix step.
    if (const auto row = texts.constFind(english); row != texts.cend())
        return row.value();
    // A failed lookup reads its own line followed by the reason.
    const QString lookupFailed = QStringLiteral("Could not determine nearest franchise. ");
    // This prefix must stay identical to its key in the table, trailing space included. If the two
    // drift apart, the value() call below finds no row and returns an empty string, and the
    // message loses its first sentence.
    if (english.startsWith(lookupFailed)) {
        // For "Could not determine nearest franchise. Enter a valid name." the reason is "Enter a
        // valid name.", which has a row of its own. The space belongs to the prefix, so the reason
        // starts directly with its first letter and can match a key.
        const QString reason = english.mid(lookupFailed.size());
        // The reason is passed as its own default: one without a row, such as a message with extra
        // detail appended, stays in English behind the Afrikaans first sentence. The reason is
        // therefore not lost, at the price of a message in two languages.
        return texts.value(lookupFailed) + texts.value(reason, reason);
    }
    // Texts whose markers are already filled in end up here too: "Student 3" has no row, only
    // "Student %1" has. Translate the pattern first and call arg() on the result.
    return english;
}
