#include "screens/auth_copy.h"

#include "kit/ui/copy_rows.h"
#include "kit/ui/language_reread.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {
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
};

const detail::OrderedCopyTable &authTables()
{
    static const detail::OrderedCopyTable s_tables = detail::buildCopyTable(kAuthRows);
    return s_tables;
}
} // namespace

AuthCopy AuthCopy::of(const QWidget *widget)
{
    return AuthCopy(KestrovaCopy::of(widget).isAfrikaans());
}

QString AuthCopy::text(const char *key) const
{
    return authTables().lookup.text(QString::fromLatin1(key), m_afrikaans ? TextLanguage::afrikaans : TextLanguage::english);
}

void AuthCopy::show(QLabel *label, const char *key)
{
    LanguageReread::text(label, [label, key] { return of(label).text(key); });
}

void AuthCopy::show(QAbstractButton *button, const char *key)
{
    LanguageReread::text(button, [button, key] { return of(button).text(key); });
}

void AuthCopy::placeholder(QLineEdit *field, const char *key)
{
    if (!field)
        return;
    field->setPlaceholderText(of(field).text(key));
    LanguageReread::watch(field, [field, key] { field->setPlaceholderText(of(field).text(key)); });
}

const KestrovaCopy::Table &AuthCopy::englishTable()
{
    return authTables().english;
}

const KestrovaCopy::Table &AuthCopy::afrikaansTable()
{
    return authTables().afrikaans;
}
