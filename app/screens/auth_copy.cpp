/*
 * Turns a key, or a finished English banner, into the sign-in screen's text in the language a
 * widget reads. The rows become ordered tables and a lookup on first use, and these are shared by
 * all callers for the rest of the run. An AuthCopy itself carries just one bool, taken from the
 * widget by of, so it is cheap to make and does not follow a later change of language. That is why
 * show and placeholder register lambdas that call of again at each reread. Banners take a second
 * path: message finds the key by the English text and then looks that key up.
 */
#include "screens/auth_copy.h"

#include "kit/ui/copy_rows.h"
#include "kit/ui/language_reread.h"
#include "screens/auth_login_feedback.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>

namespace {
// Each row holds a key, the English text and the Afrikaans text, in that order. Keys must stay
// within Latin-1, because text converts them that way. The prefix "message." has a meaning in the
// code: message can find only rows that carry it. Their English must equal the sign-in's own
// wording to the last character, so "Please enter a valid email" and the same words with a full
// stop need a row each. When a wording such as AuthLoginFeedback::kGeneralText changes, change its
// row too, or the banner stays English on an Afrikaans screen.
constexpr detail::CopyRow kAuthRows[] = {
    {"checking", "Checking your saved sign-in…", "Kontroleer tans jou gestoorde aanmelding…"},
    {"welcomeBack", "Welcome back", "Welkom terug"},
    {"createYourAccount", "Create your account", "Skep jou rekening"},
    {"tab.logIn", "Log in", "Meld aan"},
    {"tab.createAccount", "Create account", "Skep rekening"},
    {"selected", "Selected", "Gekies"},
    {"resetSavedSignIn", "Reset saved sign-in", "Stel gestoorde aanmelding terug"},
    {"waiting.reset", "Sending reset instructions…", "Stuur tans terugstelinstruksies…"},
    {"waiting.clearing", "Clearing saved sign-in…", "Vee tans gestoorde aanmelding uit…"},
    {"waiting.signingIn", "Signing in…", "Meld tans aan…"},
    {"email", "Email", "E-pos"},
    {"emailHint", "you@example.com", "jy@voorbeeld.com"},
    {"password", "Password", "Wagwoord"},
    {"showPassword", "Show password", "Wys wagwoord"},
    {"hidePassword", "Hide password", "Versteek wagwoord"},
    {"forgotPassword", "Forgot password?", "Wagwoord vergeet?"},
    {"centrePasswordHelp", "Centre password help", "Hulp met sentrumwagwoord"},
    {"logIn", "Log in", "Meld aan"},
    {"orContinueWith", "or continue with", "of gaan voort met"},
    {"continueWithGoogle", "Continue with Google", "Gaan voort met Google"},
    {"loginAsStudent", "Login as student", "Meld aan as leerder"},
    {"register.intro",
     "Create a Kestrova account, or choose Log in to use your existing Yarla Halvery Reading Centre account.",
     "Skep ’n Kestrova-rekening, of kies Meld aan om jou bestaande rekening by Yarla Halvery Reading Centre te "
     "gebruik."},
    {"register.franchise", "Register via nearest franchise", "Registreer by die naaste franchise"},
    {"register.orEmail", "or register with email", "of registreer met e-pos"},
    {"register.displayName", "Display name (optional)", "Vertoonnaam (opsioneel)"},
    {"register.displayNameHint", "e.g. Sam", "bv. Sam"},
    {"register.passwordRule", "Minimum 8 characters", "Minstens 8 karakters"},
    {"register.confirmPassword", "Confirm password", "Bevestig wagwoord"},
    {"register.submit", "Create account", "Skep rekening"},
    {"centreHelp.text",
     "This login uses your Yarla Halvery Reading Centre account. Ask your centre to reset your password, then choose "
     "Yarla Halvery Reading Centre when signing in.\n\nA Kestrova password-reset email does not change your centre "
     "password.",
     "Hierdie aanmelding gebruik jou rekening by Yarla Halvery Reading Centre. Vra jou sentrum om jou wagwoord terug "
     "te stel, en kies dan Yarla Halvery Reading Centre wanneer jy aanmeld.\n\n’n Kestrova-e-pos om jou wagwoord "
     "terug te stel, verander nie jou sentrumwagwoord nie."},
    {"centreHelp.close", "Got it", "Reg so"},
    {"account.signInWith", "Sign in with", "Meld aan met"},
    {"account.choose", "Choose your account or Vuvivovo Dered", "Kies jou rekening of Leerwêreld"},
    {"account.familyTitle", "Kestrova family", "Kestrova-gesin"},
    {"account.familySubtitle", "Personal account", "Persoonlike rekening"},
    {"account.centreSubtitle", "Vuvivovo Dered", "Leerwêreld"},
    {"account.centreHeading", "YOUR CENTRE ACCOUNT", "JOU SENTRUMREKENING"},
    {"account.centreText",
     "Log in with your Yarla Halvery Reading Centre email and password. Your centre manages this account.",
     "Meld aan met die e-posadres en wagwoord van jou rekening by Yarla Halvery Reading Centre. Jou sentrum bestuur "
     "hierdie rekening."},
    {"account.familyText", "Use the account you created for your family.",
     "Gebruik die rekening wat jy vir jou gesin geskep het."},
    {"account.hint", "You can connect other available Vuvivovo Dereds after signing in.",
     "Ná aanmelding kan jy ander beskikbare Leerwêrelde koppel."},
    {"welcome.slogan", "Little steps.\nBig discoveries.", "Klein treetjies.\nGroot ontdekkings."},
    {"welcome.tagline", "Reading, discovery and progress.\nVuvivovo dereds made for every child.",
     "Lees, ontdekking en vordering.\nLeerwêrelde gemaak vir elke kind."},
    {"welcome.taglineShort", "A world of learning starts here.", "Hier begin ’n wêreld vol leer."},
    // The screen's banners, found by the English message the sign-in keeps.
    {"message.required", "Email and password required", "E-pos en wagwoord word vereis"},
    {"message.requiredBoth", "Email and password are required", "E-pos en wagwoord word albei vereis"},
    {"message.invalidEmail", "Please enter a valid email", "Voer asseblief ’n geldige e-posadres in"},
    {"message.shortPassword", "Password must be at least 8 characters", "Die wagwoord moet minstens 8 karakters lank wees"},
    {"message.mismatch", "Passwords do not match", "Die wagwoorde stem nie ooreen nie"},
    {"message.emailFirst", "Enter your email first, then tap Forgot password.",
     "Voer eers jou e-posadres in en tik dan op Wagwoord vergeet?"},
    {"message.resetSent", "If this email has a Kestrova password account, check your inbox for reset instructions.",
     "As hierdie e-posadres ’n Kestrova-rekening met ’n wagwoord het, kyk in jou inkassie vir die terugstelinstruksies."},
    {"message.resetTimedOut", "Password reset timed out. Please try again.",
     "Die wagwoordterugstelling het te lank geneem. Probeer asseblief weer."},
    {"message.resetFailed", "Password reset failed. Please try again.",
     "Die wagwoord kon nie teruggestel word nie. Probeer asseblief weer."},
    {"message.registrationTimedOut", "Registration timed out. Please try again.",
     "Die registrasie het te lank geneem. Probeer asseblief weer."},
    {"message.sessionExpired", "Your session has expired. Please sign in again.",
     "Jou sessie het verval. Meld asseblief weer aan."},
    {"message.savedLoginInvalid", "Your saved login is no longer valid. Please log in again.",
     "Jou gestoorde aanmelding is nie meer geldig nie. Meld asseblief weer aan."},
    {"message.startFailed", "Kestrova could not finish starting. Please retry or log in again.",
     "Kestrova kon nie klaar begin nie. Probeer weer of meld weer aan."},
    {"message.resetDone", "Saved sign-in was reset. Log in again. Your students and saved settings were kept.",
     "Die gestoorde aanmelding is teruggestel. Meld weer aan. Jou leerders en gestoorde instellings is behou."},
    {"message.general", "Could not sign in right now. Please try again. If this continues, contact support.",
     "Kon nie nou aanmeld nie. Probeer asseblief weer. Kontak ondersteuning as dit aanhou."},
    {"message.cannotConnect", "Cannot connect right now. Check your internet connection and try again.",
     "Kan nie nou koppel nie. Kontroleer jou internetverbinding en probeer weer."},
    {"message.tooManyAttempts", "Too many attempts. Please wait a moment and try again.",
     "Te veel pogings. Wag asseblief ’n oomblik en probeer weer."},
    {"message.tooLong", "Sign-in took too long. Check your connection and try again.",
     "Die aanmelding het te lank geneem. Kontroleer jou verbinding en probeer weer."},
    {"message.wrongFamily",
     "Email or password is incorrect. Use your Kestrova login, or continue with Google if that is how you signed up.",
     "Die e-posadres of wagwoord is verkeerd. Gebruik jou Kestrova-aanmelding, of gaan voort met Google as jy so "
     "geregistreer het."},
    {"message.wrongCentre",
     "Email or password is incorrect. Use your Yarla Halvery / Zentaro login, or ask your centre for help.",
     "Die e-posadres of wagwoord is verkeerd. Gebruik jou aanmelding by Yarla Halvery / Zentaro, of vra jou sentrum "
     "om hulp."},
    {"message.alreadyRegistered", "This email is already registered. Please log in.",
     "Hierdie e-posadres is reeds geregistreer. Meld asseblief aan."},
    {"message.validEmail", "Please enter a valid email.", "Voer asseblief ’n geldige e-posadres in."},
    {"message.wrongCredentials", "Email or password is incorrect.", "Die e-posadres of wagwoord is verkeerd."},
    {"message.requestTimedOut", "Request timed out. Please check your connection and try again.",
     "Die versoek het te lank geneem. Kontroleer asseblief jou verbinding en probeer weer."},
    {"message.googleCancelled", "Google sign-in cancelled.", "Aanmelding met Google is gekanselleer."},
    {"message.googleNoNetwork", "Google sign-in failed because network is unavailable.",
     "Aanmelding met Google het misluk omdat daar geen netwerk is nie."},
    {"message.googleTimedOut", "Google sign-in timed out. Please try again.",
     "Aanmelding met Google het te lank geneem. Probeer asseblief weer."},
    {"message.weakPassword", "Password is too weak. Use at least 8 characters.",
     "Die wagwoord is te swak. Gebruik minstens 8 karakters."},
    {"message.cannotConnectInternet", "Cannot connect right now. Check your internet and try again.",
     "Kan nie nou koppel nie. Kontroleer jou internet en probeer weer."},
    {"message.authenticationFailed", "Authentication failed. Please try again.",
     "Verifikasie het misluk. Probeer asseblief weer."},
    {"message.unavailable", "Sign-in is temporarily unavailable. Please try again or contact support.",
     "Aanmelding is tydelik nie beskikbaar nie. Probeer weer of kontak ondersteuning."},
    {"message.notCompleted", "Could not complete this request. Please try again.",
     "Kon nie hierdie versoek voltooi nie. Probeer asseblief weer."},
    {"message.expired", "Session expired. Please log in again.", "Die sessie het verval. Meld asseblief weer aan."},
    {"message.cannotConnectServer", "Cannot connect to server. Check your internet or server status.",
     "Kan nie aan die bediener koppel nie. Kontroleer jou internet of die bediener se status."},
    {"message.requestFailed", "Request failed. Please try again.", "Die versoek het misluk. Probeer asseblief weer."},
    {"message.googleNoReturn", "Google sign-in did not return to Kestrova. Please reopen the app and try again.",
     "Aanmelding met Google het nie na Kestrova teruggekeer nie. Maak die program weer oop en probeer weer."},
    {"message.googleCouldNot", "Could not sign in with Google. Please try again.",
     "Kon nie met Google aanmeld nie. Probeer asseblief weer."},
    {"message.googleFailed", "Google sign-in failed. Please try again.",
     "Aanmelding met Google het misluk. Probeer asseblief weer."},
    {"message.noAccount", "No parent or individual account found for that email.",
     "Geen ouer- of individuele rekening is vir daardie e-posadres gevind nie."},
    {"message.tooManyResets", "Too many reset attempts. Try again later.", "Te veel terugstelpogings. Probeer later weer."},
    {"message.resetNoNetwork", "Password reset failed because network is unavailable.",
     "Die wagwoord kon nie teruggestel word nie omdat daar geen netwerk is nie."},
};

const detail::OrderedCopyTable &authTables()
{
    // Built on the first call and kept until the program ends, so the references that englishTable
    // and afrikaansTable hand out stay valid. The language initialises a local static once, even
    // when two threads arrive together.
    static const detail::OrderedCopyTable s_tables = detail::buildCopyTable(kAuthRows);
    return s_tables;
}
} // namespace

AuthCopy AuthCopy::of(const QWidget *widget)
{
    // Keeps the answer and not the widget. The result is a snapshot: code that must follow a
    // change of language has to call of again and not store the AuthCopy.
    return AuthCopy(KestrovaCopy::of(widget).isAfrikaans());
}

QString AuthCopy::text(const char *key) const
{
    // With the key "logIn" this gives "Meld aan" when m_afrikaans is set and "Log in" otherwise.
    // The key is matched as a whole, so "tab.logIn" is a row of its own, though its texts are the
    // same today.
    return authTables().lookup.text(QString::fromLatin1(key), m_afrikaans ? TextLanguage::afrikaans : TextLanguage::english);
}

// Works in three steps: the not-connected notice is compared first, then the text is looked up
// among the "message." rows, and a text found in neither place is returned unchanged. For example,
// "Passwords do not match" leads to the key message.mismatch, and an Afrikaans copy returns "Die
// wagwoorde stem nie ooreen nie". An English copy takes the same path and gets the same words
// back.
QString AuthCopy::message(const QString &english) const
{
    // The index from English text to key does not depend on the language, so one is built at the
    // first call and serves both kinds of AuthCopy. Without it each banner would need a walk
    // through the whole table.
    static const QHash<QString, QString> s_keys = [] {
        QHash<QString, QString> keys;
        for (const auto &[key, text] : authTables().english) {
            // The prefix keeps labels out of the index. "Log in" and "Create account" each stand
            // in the table under two keys, so their text would not lead back to one of them. Among
            // the message rows the English must stay unique for the same reason: insert replaces
            // an earlier entry, and the later row would win.
            if (key.startsWith(QLatin1String("message.")))
                keys.insert(text, key);
        }
        return keys;
    }();
    const QString language = m_afrikaans ? QStringLiteral("af") : QStringLiteral("en");
    // The notice is not among the rows above; it belongs to AuthLoginFeedback. Its message
    // function picks the notice's language from the system locale, so the text can arrive here in
    // Afrikaans in spite of the parameter's name. Both forms are therefore tried, and either one
    // is answered in this copy's language: an Afrikaans notice on an English screen comes back in
    // English.
    for (const QString &code : {QStringLiteral("en"), QStringLiteral("af")}) {
        if (english == AuthLoginFeedback::notConnected(code))
            return AuthLoginFeedback::notConnected(language);
    }
    const QString key = s_keys.value(english);
    // QHash::value gives an empty string for a text it does not hold. Returning here keeps the
    // words of an unknown banner, such as one that came from elsewhere in the sign-in; an empty
    // message also leaves by this way and stays empty.
    if (key.isEmpty())
        return english;
    return authTables().lookup.text(key, textLanguageOf(language));
}

void AuthCopy::show(QLabel *label, const char *key)
{
    // The lambda calls of at each run, so it picks up the label's language at that moment. It
    // captures the pointer to the key and not a copy of its characters, so pass a string literal
    // or something else that outlives the label.
    LanguageReread::text(label, [label, key] { return of(label).text(key); });
}

void AuthCopy::show(QAbstractButton *button, const char *key)
{
    // Works as for a label, with the same demand on the key's lifetime.
    LanguageReread::text(button, [button, key] { return of(button).text(key); });
}

void AuthCopy::placeholder(QLineEdit *field, const char *key)
{
    // Both the first text and the registration below use the field, so a null field ends here and
    // nothing is watched.
    if (!field)
        return;
    // The hint is a property apart from the field's text, so it is set by hand: once now and again
    // from the watched lambda. Keep the two expressions the same, or the hint would change its
    // wording at the first reread.
    field->setPlaceholderText(of(field).text(key));
    LanguageReread::watch(field, [field, key] { field->setPlaceholderText(of(field).text(key)); });
}

const KestrovaCopy::Table &AuthCopy::englishTable()
{
    // Gives the rows as a table to walk through, not the lookup that text uses. It holds the
    // banners as well as the labels, but not the not-connected notice.
    return authTables().english;
}

const KestrovaCopy::Table &AuthCopy::afrikaansTable()
{
    // Built from the same rows as the English table and lives as long.
    return authTables().afrikaans;
}
