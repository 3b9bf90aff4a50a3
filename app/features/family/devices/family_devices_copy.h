/*
 * Supplies Afrikaans wording for screens whose source text is English. familyDevicesText() asks
 * FamilyCopy which language a widget uses, returns the English unchanged unless that is Afrikaans,
 * and otherwise looks the sentence up by its exact text. A row here takes precedence over the
 * shared family table, which is asked only after a miss. The English sentence is both the text on
 * screen and the lookup key, so a screen and its row must be edited together.
 */
#pragma once

#include "kit/family/family_copy.h"

#include <QHash>
#include <QString>

// The pointer is only handed on to FamilyCopy::of(), so a declaration is enough and the header
// needs no widget include of its own.
class QWidget;

// The Afrikaans wording of the child login, devices and family members texts. The screens write
// English; a text without a row here falls back to the family copy table, then stays as written.
inline const QHash<QString, QString> &familyDevicesAfrikaansTexts()
{
    // Built on the first call and kept until the program ends; C++ runs this initialisation once
    // even if several threads arrive together. Because the function is inline, the source files
    // that include this header share one table. Two rows have a special shape. “’s own space.” is
    // a suffix that the screen joins straight to a child's name, so its Afrikaans form starts with
    // a space: “Sam’s own space.” becomes “Sam se eie plek.” The row with %1 must keep that
    // placeholder in both languages, because the caller fills it in after the lookup.
    static const QHash<QString, QString> texts = {
        // Child login and devices (parent side).
        {QStringLiteral("Child login & devices"), QStringLiteral("Kind se aanmelding en toestelle")},
        {QStringLiteral("’s own space."), QStringLiteral(" se eie plek.")},
        {QStringLiteral("On their device, choose “Login as student”. One code or QR connects just this child."),
         QStringLiteral("Kies “Meld aan as leerder” op hul toestel. Een kode of QR koppel net hierdie kind.")},
        {QStringLiteral("A little pause"), QStringLiteral("’n Klein pouse")},
        {QStringLiteral("Confirming device access…"), QStringLiteral("Bevestig toesteltoegang…")},
        {QStringLiteral("Create a new login code"), QStringLiteral("Skep ’n nuwe aanmeldkode")},
        {QStringLiteral("Scan or enter the code"), QStringLiteral("Skandeer of tik die kode in")},
        {QStringLiteral("One use · expires in 10 minutes"), QStringLiteral("Een keer · verval oor 10 minute")},
        {QStringLiteral("Cancel pairing code"), QStringLiteral("Kanselleer koppelkode")},
        {QStringLiteral("Connected devices"), QStringLiteral("Gekoppelde toestelle")},
        {QStringLiteral("Their adventures can travel"), QStringLiteral("Hul avonture kan saamreis")},
        {QStringLiteral("Create a login code to connect their own device."),
         QStringLiteral("Skep ’n aanmeldkode om hul eie toestel te koppel.")},
        {QStringLiteral("Removing this device leaves other sessions signed in."),
         QStringLiteral("As hierdie toestel verwyder word, bly ander sessies aangemeld.")},
        {QStringLiteral("Remove device"), QStringLiteral("Verwyder toestel")},
        {QStringLiteral("Remove device?"), QStringLiteral("Verwyder toestel?")},
        {QStringLiteral("Only %1 will lose access. Other devices stay signed in."),
         QStringLiteral("Net %1 sal toegang verloor. Ander toestelle bly aangemeld.")},
        {QStringLiteral("Cancel"), QStringLiteral("Kanselleer")},
        {QStringLiteral("Refresh devices"), QStringLiteral("Verfris toestelle")},
        {QStringLiteral("More devices"), QStringLiteral("Meer toestelle")},
        {QStringLiteral("Your account changed"), QStringLiteral("Jou rekening het verander")},
        {QStringLiteral("Reopen Family after signing in."), QStringLiteral("Maak Gesin weer oop nadat jy aangemeld het.")},
        {QStringLiteral("Could not update devices. Please try again."),
         QStringLiteral("Kon nie die toestelle bywerk nie. Probeer asseblief weer.")},
        // Child login (child side).
        {QStringLiteral("Login as student"), QStringLiteral("Meld aan as leerder")},
        {QStringLiteral("Ask your parent or guardian to open your student card and choose “Create child login”. Scan the QR "
                        "code or enter the 10-digit code shown there."),
         QStringLiteral("Vra jou ouer of voog om jou leerderkaart oop te maak en “Skep kinderaanmelding” te kies. Skandeer "
                        "die QR-kode of tik die 10-syferkode in wat daar gewys word.")},
        {QStringLiteral("Device name"), QStringLiteral("Toestelnaam")},
        {QStringLiteral("10-digit pairing code"), QStringLiteral("10-syfer-koppelkode")},
        {QStringLiteral("Enter code"), QStringLiteral("Tik kode in")},
        {QStringLiteral("Pairing…"), QStringLiteral("Koppel tans…")},
        {QStringLiteral("Pairing needs an internet connection. Never enter your parent’s password here."),
         QStringLiteral("Koppeling het ’n internetverbinding nodig. Moet nooit jou ouer se wagwoord hier intik nie.")},
        {QStringLiteral("Could not pair. Please try again."), QStringLiteral("Kon nie koppel nie. Probeer asseblief weer.")},
        // Family members.
        {QStringLiteral("My Devices"), QStringLiteral("My toestelle")},
        {QStringLiteral("Refresh"), QStringLiteral("Verfris")},
        {QStringLiteral("Your children’s devices"), QStringLiteral("Jou kinders se toestelle")},
        {QStringLiteral("Your team, together."), QStringLiteral("Jou span, saam.")},
        {QStringLiteral("Choose a child to connect another phone or tablet, or remove an old device’s access. Kid Mode on "
                        "this phone stays in your child’s card."),
         QStringLiteral("Kies ’n kind om nog ’n foon of tablet te koppel, of verwyder ’n ou toestel se toegang. "
                        "Kindermodus op hierdie foon bly in jou kind se kaart.")},
        {QStringLiteral("Connecting your family…"), QStringLiteral("Koppel tans jou gesin…")},
        {QStringLiteral("Family is not available"), QStringLiteral("Gesin is nie beskikbaar nie")},
        {QStringLiteral("Your existing learning remains available."), QStringLiteral("Jou bestaande leerwerk bly beskikbaar.")},
        {QStringLiteral("Your family starts here"), QStringLiteral("Jou gesin begin hier")},
        {QStringLiteral("Connect the learners already linked to your account. Their learning stays together."),
         QStringLiteral("Koppel die leerders wat reeds aan jou rekening gekoppel is. Hul leerwerk bly saam.")},
        {QStringLiteral("Create my family"), QStringLiteral("Skep my gesin")},
        {QStringLiteral("Family context"), QStringLiteral("Gesinskonteks")},
        {QStringLiteral("Members"), QStringLiteral("Lede")},
        {QStringLiteral("Linked learner"), QStringLiteral("Gekoppelde leerder")},
        {QStringLiteral("Home Player"), QStringLiteral("Tuisspeler")},
        {QStringLiteral("Bring their adventures together"), QStringLiteral("Bring hul avonture bymekaar")},
        {QStringLiteral("Family missions"), QStringLiteral("Gesinsmissies")},
        {QStringLiteral("Set missions and earn Reduz together"), QStringLiteral("Stel missies en verdien saam Reduz")},
        {QStringLiteral("Link an existing learner or Player to begin."),
         QStringLiteral("Koppel ’n bestaande leerder of Speler om te begin.")},
        {QStringLiteral("More members"), QStringLiteral("Meer lede")},
        {QStringLiteral("Link an existing child"), QStringLiteral("Koppel ’n bestaande kind")},
        {QStringLiteral("More families"), QStringLiteral("Meer gesinne")},
        {QStringLiteral("Link an existing Player"), QStringLiteral("Koppel ’n bestaande Speler")},
        {QStringLiteral("No linked profiles are available. Add a Player from your parent dashboard, then refresh."),
         QStringLiteral("Geen gekoppelde profiele is beskikbaar nie. Voeg ’n Speler by op jou ouerpaneel en verfris dan.")},
        {QStringLiteral("More Players"), QStringLiteral("Meer Spelers")},
        {QStringLiteral("My Team could not refresh. Please try again."),
         QStringLiteral("My Span kon nie verfris nie. Probeer asseblief weer.")},
        {QStringLiteral("Your account changed. Reopen My Team."),
         QStringLiteral("Jou rekening het verander. Maak My Span weer oop.")},
    };
    // A reference to the static table, so a lookup copies no rows, and iterators from separate
    // calls belong to the same container.
    return texts;
}

// `english` in the language of `widget`.
inline QString familyDevicesText(const QWidget *widget, const QString &english)
{
    // The language is read anew on each call. Text already placed on a label does not follow a
    // later switch, so a screen has to ask again and redraw.
    const FamilyCopy copy = FamilyCopy::of(widget);
    if (!copy.isAfrikaans())
        return english;
    // The match is exact, down to case, spaces and punctuation. The keys use curly quotes, the
    // one-character ellipsis and the middle dot, so “Pairing…” is found but the same word with
    // three full stops is not. A changed key raises no error: the sentence simply misses its row.
    const auto found = familyDevicesAfrikaansTexts().constFind(english);
    // The iterator is compared before it is read, as a miss returns constEnd(), which must not be
    // dereferenced. “Members” gives “Lede” from this table; a sentence without a row goes on to
    // copy.text().
    return found != familyDevicesAfrikaansTexts().constEnd() ? *found : copy.text(english);
}
