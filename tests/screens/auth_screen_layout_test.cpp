/*
 * Drives the sign-in and registration page as a user would and checks what it shows: layout by
 * width, account choice, banners, busy state, tab switches, password fields and both languages.
 * Before every data row init() builds a new frame around the navigator, and each test then calls
 * openAt(), which must come before anything is looked up on the page. Network answers come from a
 * fake cloud whose routes read the reply members when a request arrives, so a test sets its reply
 * before the click that sends it. A saved language likewise has to be stored before openAt(). Many
 * tests also save a picture through saveReview(), which doubles as a check that no wrapped text is
 * cut off.
 */
#include "auth_screen_harness.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/family/devices/player_pairing_screen.h"
#include "features/help/support/learning_world_guide.h"
#include "features/help/support/learning_world_guide_button.h"
#include "features/help/support/support_chat_button.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/help/support/zida_avatar.h"
#include "screens/auth_account_choice.h"
#include "screens/auth_copy.h"
#include "screens/auth_screen_widgets.h"
#include "screens/auth_welcome.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/ui_capabilities.h"
#include "platform/preferences.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
using namespace std::chrono_literals;

// What the error banner says once the delayed 500 reply to a sign-in has arrived.
const QString kSignInFailed = QStringLiteral("Could not sign in right now. Please try again. If this continues, contact support.");
const QString kGuideEnglish = QStringLiteral("Zode: how Vuvivovo Dereds work");
// Holds a letter outside ASCII, so the compiler must read this source as UTF-8 for the comparison
// with the button's text to hold.
const QString kGuideAfrikaans = QStringLiteral("Zode: hoe Leerwêrelde werk");

// What the user can act on, and what must stay usable while a sign-in runs.
const char *const kActionControls[] = {"auth-tab-login",  "auth-tab-register", "login-account-dropdown", "reset-saved-sign-in",
                                       "login-password-help", "login-submit",  "register-submit",        "login-google",
                                       "register-google", "register-via-franchise", "login-as-student"};
// Both lists mix controls of the two tabs. The test asks isEnabled(), which does not depend on
// visibility, so the controls of the hidden tab are checked as well.
const char *const kInputControls[] = {"login-email",          "login-password",        "login-show-password",
                                      "register-email",       "register-display-name", "register-password",
                                      "register-show-password", "register-confirm-password",
                                      "register-show-confirm-password"};

// QIcon has no equality operator, so icons are drawn at one fixed size and compared pixel by
// pixel.
QImage iconImage(const QToolButton *button)
{
    return button->icon().pixmap(QSize(20, 20)).toImage();
}

// Relative luminance as WCAG defines it: 0 for black, 1 for white. The three weights add up to 1,
// and green counts most because the eye is most sensitive to it.
double menuLuminance(const QColor &colour)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        // Undoes the sRGB curve, which is a straight line near black. A channel of 10 gives 0.0392
        // and takes the linear branch, about 0.0030; 11 gives 0.0431 and takes the power branch.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// The lighter colour always goes on top, so the order of the arguments does not matter. The result
// runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05); the 0.05 also
// keeps the divisor above zero.
double menuContrast(const QColor &a, const QColor &b)
{
    const double la = menuLuminance(a);
    const double lb = menuLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `band` with `ground`: that of its pixel farthest from the ground.
double menuTextContrast(const QImage &image, const QRect &band, const QColor &ground)
{
    // 1 is the lowest ratio there is, so an empty band, or one where no text was drawn, returns 1
    // and fails the callers' limit of 4.5.
    double best = 1;
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence <= in both
    // loops. Antialiased edges blend into the ground, so taking the maximum finds the solid part
    // of the strokes.
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x)
            best = std::max(best, menuContrast(QColor(image.pixel(x, y)), ground));
    }
    return best;
}
} // namespace

// Qt Test calls initTestCase() once, then init(), the test and cleanup() for each data row, and
// cleanupTestCase() at the end. A slot ending in _data supplies the rows for the test of the same
// name.
class AuthScreenLayoutTest : public QObject
{
    Q_OBJECT
private:
    // One harness serves the whole run: started once, then set up and cleaned up around every row.
    // It holds the fake cloud, the navigator and the screen under test.
    AuthScreenHarness h;
    // The default locale found at the start, put back when the run ends.
    QLocale m_locale;
    // The app's frame around the pages: the language scope with a picker over the navigator.
    QPointer<KestrovaLanguageScope> m_scope;
    // A QPointer turns null when its widget is deleted, so nothing left from an earlier row can
    // dangle here.
    QPointer<KestrovaLanguagePicker> m_picker;
    // The routes are registered once but return a copy of these members as they stand when a
    // request comes in. Changing one therefore affects later requests, not one already answered.
    FakeReply m_loginReply;
    FakeReply m_firebaseReply;

    // Callers use the result without a null check, so the name has to exist on the page with the
    // type asked for. The default type will do for size, visibility or enabled state; reading a
    // text needs the real one.
    template<typename T = QWidget>
    T *control(const char *name) { return h.control<T>(name); }
    bool shown(const char *name) { return h.shown(name); }
    const AuthScreenState &state() { return h.screen->controller().state(); }

    // Sizes the frame rather than the page, so that the page gets its width through the layouts as
    // it does in the app. `centre` goes straight to the harness: false or true asks for an account
    // kind, while std::nullopt leaves the choice open.
    void openAt(int width, std::optional<bool> centre = false)
    {
        // Has to come first, because the waits below read the page it creates.
        h.open(false, centre);
        m_scope->resize(width, 760);
        m_scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_scope));
        QTRY_VERIFY(h.settled());
        // The width reaches the page only after layout passes. The two can be equal because the
        // frame's layout has no margins; a margin there would make this wait time out.
        QTRY_COMPARE(h.screen->welcome()->width(), width);
    }

    // Sends a real press and release to the middle of the widget, so the control's own handling
    // runs rather than a direct call to its slot.
    void click(const char *name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // Goes key by key, so the field reports edits as it does for a user. It adds to the text
    // already there and does not replace it.
    void typeInto(const char *name, const QString &text) { QTest::keyClicks(control<QLineEdit>(name), text); }

    // The first wrapped text on the page that has less height than it needs at its width.
    QString firstClipped()
    {
        // Only wrapped labels are looked at, as their needed height depends on their width.
        // Returning the text, not a flag, lets a failed comparison print which label was cut off.
        for (QLabel *label : h.screen->findChildren<QLabel *>()) {
            if (label->wordWrap() && label->isVisibleTo(h.screen) && label->height() < label->heightForWidth(label->width()))
                return label->text();
        }
        return {};
    }

    // Every picture is also a layout check: the wait fails if some wrapped label stays too low for
    // its text.
    void saveReview(const QString &name)
    {
        // Once the page has settled.
        QTRY_COMPARE(firstClipped(), QString());
        // The pictures land in a folder beside the test program. mkpath() also succeeds when the
        // folder exists, and a picture of the same name is overwritten, so names must differ
        // between rows.
        QDir dir(QCoreApplication::applicationDirPath());
        dir.mkpath(QStringLiteral("auth_screen_layout_review"));
        // Grabs the scope and not the screen, so the language picker above the page is in the
        // picture too.
        QVERIFY(m_scope->grab().save(dir.filePath(QStringLiteral("auth_screen_layout_review/%1.png").arg(name))));
    }

    // Every text the screen shows, its open dialog included: shown texts, placeholders, tool tips,
    // descriptions and drop-down entries. (A hidden widget reads its language when it is shown.)
    QStringList screenTexts() const
    {
        // Accepts a widget that is visible within the screen, or a window of its own, such as a
        // dialog, that is open. A null object or one that is not a widget fails the cast and
        // counts as unseen.
        const auto seen = [this](const QObject *object) {
            const auto *widget = qobject_cast<const QWidget *>(object);
            return widget && (widget->isVisibleTo(h.screen) || (widget->isWindow() && widget->isVisible()));
        };
        QStringList texts;
        for (QLabel *label : h.screen->findChildren<QLabel *>()) {
            if (seen(label))
                texts << label->text();
        }
        // The base class takes in push buttons, tool buttons and check boxes alike.
        for (QAbstractButton *button : h.screen->findChildren<QAbstractButton *>()) {
            if (seen(button))
                texts << button->text() << button->toolTip() << button->accessibleDescription();
        }
        for (QLineEdit *field : h.screen->findChildren<QLineEdit *>()) {
            if (seen(field))
                texts << field->placeholderText();
        }
        // An action is not a widget and has no visibility on the page, so its parent widget
        // decides.
        for (QAction *action : h.screen->findChildren<QAction *>()) {
            if (seen(action->parent()))
                texts << action->toolTip();
        }
        for (QComboBox *choice : h.screen->findChildren<QComboBox *>()) {
            if (!seen(choice))
                continue;
            texts << choice->toolTip() << choice->accessibleDescription();
            // Entries are read from the box itself, so they count even while its list is closed.
            for (int at = 0; at < choice->count(); ++at)
                texts << choice->itemText(at);
        }
        for (QDialog *dialog : h.screen->findChildren<QDialog *>()) {
            if (seen(dialog))
                texts << dialog->windowTitle();
        }
        // Widgets without a tool tip or description have added empty strings. Left in, they would
        // match any table entry that is empty.
        texts.removeAll(QString());
        return texts;
    }

    // Of the screen's texts, those of the sign-in table worded otherwise in the other language.
    QStringList otherLanguageTexts(bool afrikaansShown) const
    {
        // The tables are compared position by position, so both must list the same keys in the
        // same order and have the same length.
        const KestrovaCopy::Table &shown = afrikaansShown ? AuthCopy::afrikaansTable() : AuthCopy::englishTable();
        const KestrovaCopy::Table &other = afrikaansShown ? AuthCopy::englishTable() : AuthCopy::afrikaansTable();
        QStringList slips;
        const QStringList texts = screenTexts();
        for (qsizetype at = 0; at < other.size(); ++at) {
            // A wording that is the same in both languages is skipped, since seeing it on the page
            // says nothing about which language is in use.
            if (other.at(at).second != shown.at(at).second && texts.contains(other.at(at).second))
                slips << other.at(at).second;
        }
        return slips;
    }

    // Copies the current settings, changes the two Firebase ones and stores the whole set again,
    // so the others keep their values.
    void pointFirebaseAtFake()
    {
        AppConfig::Values values = AppConfig::values();
        values.firebaseAuthBase = h.cloud.baseUrl().toString();
        values.firebaseWebApiKey = QStringLiteral("test-key");
        AppConfig::setForTesting(values);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_locale = QLocale();
        // The tests expect English unless they save another language, so the default locale is
        // fixed before the first page is built and the machine's own does not matter.
        QLocale::setDefault(QLocale(QStringLiteral("en_ZA")));
        h.start();
        // Three paths give the same answer, so the tests do not depend on which of them the
        // sign-in calls.
        for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
            h.cloud.route("POST", path, [this](const FakeRequest &) { return m_loginReply; });
        // sendOobCode sends the password reset and signUp creates an account. Both share one
        // reply, as no test needs different answers for them.
        for (const QString &path : {QStringLiteral("/v1/accounts:sendOobCode"), QStringLiteral("/v1/accounts:signUp")})
            h.cloud.route("POST", path, [this](const FakeRequest &) { return m_firebaseReply; });
    }

    void cleanupTestCase() { QLocale::setDefault(m_locale); }

    // Rebuilds everything a row may have changed: replies, animation setting, configuration and
    // the frame.
    void init()
    {
        // Both default replies are failures, so a submitted form ends with the same page still
        // open. They are set anew each time because tests replace or delay them.
        m_loginReply = FakeReply::json(QJsonObject{}, 500);
        m_firebaseReply = FakeReply::json(QJsonObject{{"error", QJsonObject{{"message", "INVALID_EMAIL"}}}}, 400);
        // Low power switches off the cross-fade between the tabs. The one test that needs the fade
        // overrides this before it opens the page.
        UiCapabilities::setLowPowerForTesting(true);
        h.init();
        // Comes after h.init(), so that nothing set up there can replace the fake address and key.
        pointFirebaseAtFake();
        auto *frame = new QWidget;
        auto *layout = new QVBoxLayout(frame);
        // Without margins the page is exactly as wide as the scope, which openAt() waits for.
        layout->setContentsMargins(0, 0, 0, 0);
        m_picker = new KestrovaLanguagePicker;
        layout->addWidget(m_picker, 0, Qt::AlignRight);
        // The stretch of 1 gives the navigator all the height the picker leaves. addWidget() also
        // makes the navigator a child of the frame, although the harness goes on holding it;
        // cleanup() has to respect that.
        layout->addWidget(h.navigator.get(), 1);
        m_scope = new KestrovaLanguageScope(frame);
    }

    // Runs after failed rows as well, so h.screen may be null when the page was never opened; the
    // wait then ends at once. The limit of 10 seconds leaves room for the delayed replies.
    void cleanup()
    {
        // A sign-in still running ends before the page goes.
        QTRY_VERIFY_WITH_TIMEOUT(!h.screen || !state().loading, 10000);
        // Sheets left open by a test are closed while the page below them still exists.
        for (OverlaySheet *sheet : OverlaySheet::openOver(h.navigator.get()))
            sheet->dismiss();
        // The navigator sits inside the scope's frame but is held by the harness, so the harness
        // cleans up before the scope is deleted.
        h.cleanup();
        delete m_scope;
        // std::nullopt removes the override rather than setting a value.
        UiCapabilities::setLowPowerForTesting(std::nullopt);
    }

    // The rows cover both steps of the layout. Between 1000 and 700 the columns merge, the logo
    // shrinks from 56 to 44 and the tagline gets shorter; between 700 and 340 only the card's
    // margin changes, from 24 to 18.
    void layoutFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("cardMargin");
        QTest::addColumn<int>("logo");
        QTest::addColumn<QString>("tagline");
        QTest::newRow("1000 two columns") << 1000 << true << 24 << 56
                                          << "Reading, discovery and progress.\nVuvivovo dereds made for every child.";
        QTest::newRow("700 one column") << 700 << false << 24 << 44 << "A world of learning starts here.";
        QTest::newRow("340 tight") << 340 << false << 18 << 44 << "A world of learning starts here.";
    }

    // Opens the page at one width, checks the sign-in tab, then switches to registration and
    // checks the larger form in the same window.
    void layoutFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, cardMargin);
        QFETCH(int, logo);
        QFETCH(QString, tagline);
        openAt(width);
        AuthWelcome *welcome = h.screen->welcome();
        QWidget *brand = control("auth-brand-column");
        QFrame *card = welcome->card();

        QCOMPARE(welcome->isWide(), wide);
        QCOMPARE(card->layout()->contentsMargins(), QMargins(cardMargin, cardMargin, cardMargin, cardMargin));
        QVERIFY(card->width() <= AuthWelcome::kCardMaxWidth);
        QVERIFY(control("auth-welcome-page")->width() <= AuthWelcome::kPageMaxWidth);
        // Side by side when wide, stacked otherwise; nothing spills past the visible width.
        const QRect brandBox(brand->mapTo(welcome, QPoint(0, 0)), brand->size());
        // Both boxes are mapped into the page's coordinates first, because positions relative to
        // different parents cannot be compared.
        const QRect cardBox(card->mapTo(welcome, QPoint(0, 0)), card->size());
        // right() is the last pixel inside, so a brand column covering 0 to 499 and a card
        // starting at 500 pass. Comparing with `wide`, and the next line with its opposite, also
        // fails a card that is both beside and below the brand.
        QCOMPARE(cardBox.left() >= brandBox.right(), wide);
        QCOMPARE(cardBox.top() >= brandBox.bottom(), !wide);
        // At width 340 the last pixel allowed is 339.
        QVERIFY2(cardBox.right() < width, qPrintable(QString::number(cardBox.right())));

        QCOMPARE(control<QLabel>("welcome-name")->text(), QStringLiteral("Kestrova"));
        QCOMPARE(control<QLabel>("welcome-logo")->size(), QSize(logo, logo));
        QCOMPARE(control<QLabel>("welcome-tagline")->text(), tagline);
        // The slogan is hidden in one column, not removed, so its text can be compared in every
        // row.
        QCOMPARE(shown("welcome-slogan"), wide);
        QCOMPARE(control<QLabel>("welcome-slogan")->text(), QStringLiteral("Little steps.\nBig discoveries."));
        // The avatar too is only hidden when narrow, which is why its size is the same for all
        // widths.
        auto *avatar = brand->findChild<ZidaAvatar *>();
        QCOMPARE(avatar->isVisibleTo(h.screen), wide);
        QCOMPARE(avatar->avatarSize(), 190);
        QVERIFY(!avatar->greeting() && !avatar->speaking() && !avatar->animated());
        // The learning-world guide's button shows once, beside Zode, in every layout; the card keeps
        // its chat button.
        QVERIFY(brand->findChild<LearningWorldGuideButton *>()->isVisibleTo(h.screen));
        QCOMPARE(h.screen->findChildren<LearningWorldGuideButton *>().size(), 1);
        QVERIFY(card->findChild<SupportChatButton *>()->isVisibleTo(h.screen));

        for (const char *name : {"login-submit", "login-google"})
            QVERIFY2(control(name)->height() >= 52, name);
        QCOMPARE(control<QLabel>("auth-heading")->text(), QStringLiteral("Welcome back"));
        saveReview(QStringLiteral("login-%1").arg(width));

        click("auth-tab-register");
        QTRY_VERIFY(shown("register-form"));
        for (const char *name : {"register-submit", "register-google"})
            QVERIFY2(control(name)->height() >= 52, name);
        auto *scroll = control<QScrollArea>("auth-welcome-scroll");
        // The registration form is taller than the 760 pixels openAt() gives, so in one column the
        // page has to scroll for its last controls to be reached.
        if (width < AuthWelcome::kWideFrom)
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        saveReview(QStringLiteral("register-%1").arg(width));
    }

    void accountChoiceShapesSignInTab_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("passwordButton");
        QTest::newRow("family") << false << "Forgot password?";
        QTest::newRow("centre") << true << "Centre password help";
    }

    // Opens without a preset account, so the family row shows what the page starts with and the
    // centre row gets there through the drop-down itself.
    void accountChoiceShapesSignInTab()
    {
        QFETCH(bool, centre);
        QFETCH(QString, passwordButton);
        openAt(1000, std::nullopt);
        auto *accounts = control<QComboBox>("login-account-dropdown");
        QCOMPARE(accounts->toolTip(), QStringLiteral("Choose your account or Vuvivovo Dered"));
        QCOMPARE(accounts->itemText(0), QStringLiteral("Kestrova family"));
        QCOMPARE(accounts->itemText(1), QStringLiteral("Yarla Halvery Reading Centre"));
        // One Down key moves the choice from entry 0 to entry 1, as a keyboard user would.
        if (centre)
            QTest::keyClick(accounts, Qt::Key_Down);

        // The controller's state is checked before the widgets, which tells a choice that was not
        // taken from one that was not shown.
        QCOMPARE(state().useZentaro, centre);
        QCOMPARE(control<QPushButton>("login-password-help")->text(), passwordButton);
        QCOMPARE(shown("login-google"), !centre);
        QCOMPARE(shown("login-divider"), !centre);
        QCOMPARE(control<QLabel>("login-divider")->text(), QStringLiteral("or continue with"));
        QCOMPARE(control<QPushButton>("login-google")->text(), QStringLiteral("Continue with Google"));
        QCOMPARE(shown("auth-centre-account-panel"), centre);
        QCOMPARE(shown("auth-family-account-text"), !centre);
        QVERIFY(shown("auth-account-choice-hint"));
        QCOMPARE(control<QLabel>("auth-account-choice-hint")->text(),
                 QStringLiteral("You can connect other available Vuvivovo Dereds after signing in."));
        saveReview(centre ? QStringLiteral("centre-account") : QStringLiteral("family-account"));
    }

    // Two entries in four states make eight rows. The states travel as int, a type Qt Test can
    // store in a column without registration, and are turned back into flags in the test.
    void accountMenuEntriesReadInEveryState_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("state");
        const std::pair<const char *, int> states[] = {
            {"normal", int(QStyle::State_None)},
            {"hovered", int(QStyle::State_MouseOver)},
            {"selected", int(QStyle::State_Selected)},
            {"keyboard focus", int(QStyle::State_Selected | QStyle::State_HasFocus)},
        };
        for (int row : {0, 1}) {
            for (const auto &[name, state] : states)
                QTest::addRow("%s %s", row == 0 ? "family" : "centre", name) << row << state;
        }
    }

    // Paints one entry in a given state over a picture of the open menu, then measures the
    // contrast of its two lines of text from the pixels. This needs neither a real pointer nor
    // real focus.
    void accountMenuEntriesReadInEveryState()
    {
        QFETCH(int, row);
        QFETCH(int, state);
        openAt(1000);
        auto *accounts = control<QComboBox>("login-account-dropdown");
        // The list has to be open first: its rows get their rectangles and its viewport its size
        // only then.
        accounts->showPopup();
        QAbstractItemView *menu = accounts->view();
        QTRY_VERIFY(menu->isVisible());
        const QModelIndex entry = menu->model()->index(row, 0);
        // The other entry is the current one, so this row is drawn on whatever the menu gives it.
        menu->selectionModel()->setCurrentIndex(menu->model()->index(1 - row, 0), QItemSelectionModel::ClearAndSelect);
        QImage image = menu->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Rectangles are in logical pixels and image.pixel() in real ones. At a scale of 2 the
        // picture would be twice as large and the samples below would hit the wrong places, so
        // this stops the test there.
        QCOMPARE(image.size(), menu->viewport()->size());

        QStyleOptionViewItem option;
        option.initFrom(menu->viewport());
        // Replaces the state taken from the viewport instead of adding to it, so a stray hover or
        // focus cannot leak into the state under test.
        option.state = QStyle::State_Enabled | QStyle::State_Active | QStyle::StateFlag(state);
        option.rect = menu->visualRect(entry);
        option.font = menu->font();
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            menu->itemDelegateForIndex(entry)->paint(&painter, option, entry);
        }
        const QRect rect = option.rect;
        QVERIFY(rect.height() >= AuthAccountChoice::labelHeight());
        // Sampled 6 pixels from the right edge, beyond the text bands, which stop 12 pixels short
        // of it. With a right edge of 299 the sample is at 293 and the text ends by 287.
        const QColor ground(image.pixel(rect.right() - 6, rect.center().y()));
        // Skips the padding, the picture and the gap after it; a bright pixel of the picture would
        // otherwise pass for readable text.
        const int textLeft = rect.left() + 12 + AuthAccountChoice::kPictureSize + 12;
        // The row is split at its middle. In one from 0 to 55 the centre is 27, so the title band
        // is 8 to 26 and the subtitle band 28 to 47.
        const QRect title(QPoint(textLeft, rect.top() + 8), QPoint(rect.right() - 12, rect.center().y() - 1));
        const QRect subtitle(QPoint(textLeft, rect.center().y() + 1), QPoint(rect.right() - 12, rect.bottom() - 8));
        const double titleContrast = menuTextContrast(image, title, ground);
        const double subtitleContrast = menuTextContrast(image, subtitle, ground);
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        QVERIFY2(titleContrast >= 4.5, qPrintable(QStringLiteral("title %1 on %2").arg(titleContrast).arg(ground.name())));
        QVERIFY2(subtitleContrast >= 4.5, qPrintable(QStringLiteral("subtitle %1 on %2").arg(subtitleContrast).arg(ground.name())));
        // The page's dark ground, never the toolkit's white.
        QVERIFY2(menuLuminance(ground) < 0.1, qPrintable(ground.name()));
        accounts->hidePopup();
    }

    // The reset button belongs to the error banner: it comes with an error and goes when the reset
    // has replaced the error with an information message.
    void errorBannerBringsResetButInfoAlone()
    {
        openAt(700, true);
        QVERIFY(!shown("auth-error-banner") && !shown("auth-info-banner") && !shown("reset-saved-sign-in"));

        // Both fields are empty, so the form is refused on the spot and the banner can be checked
        // without waiting.
        click("login-submit");
        QVERIFY(shown("auth-error-banner"));
        QCOMPARE(control<QLabel>("auth-error-banner")->text(), QStringLiteral("Email and password required"));
        QVERIFY(shown("reset-saved-sign-in"));
        QVERIFY(control("reset-saved-sign-in")->isEnabled());
        saveReview(QStringLiteral("error-banner"));

        click("reset-saved-sign-in");
        // The reset may finish later than the click, so this waits for its message and for loading
        // to end.
        QTRY_VERIFY(state().info.has_value() && !state().loading);
        QVERIFY(shown("auth-info-banner"));
        QVERIFY(!shown("auth-error-banner"));
        QVERIFY(!shown("reset-saved-sign-in"));
    }

    // Holds a sign-in open and checks the page in the middle of it, then lets it fail and checks
    // that every action comes back.
    void loadingDisablesActionsButNotInputs()
    {
        // The delay is the time the checks between the second click and the end of loading have to
        // finish in.
        m_loginReply = FakeReply::json(QJsonObject{}, 500).after(1500ms);
        openAt(1000, true);
        // An error first, so the reset button is on the page too.
        click("login-submit");
        QVERIFY(shown("reset-saved-sign-in"));
        typeInto("login-email", QStringLiteral("anna@centre.test"));
        typeInto("login-password", QStringLiteral("secret"));
        click("login-submit");

        QTRY_VERIFY(state().loading);
        QCOMPARE(control<QLabel>("auth-waiting-banner")->text(), QStringLiteral("Signing in…"));
        QVERIFY(shown("auth-waiting-banner"));
        for (const char *name : kActionControls)
            QVERIFY2(!control(name)->isEnabled(), name);
        for (const char *name : kInputControls)
            QVERIFY2(control(name)->isEnabled(), name);
        // The effect is looked at again after loading, through this same pointer, and is then
        // expected to be switched off but still in place. Taking it off the drop-down would delete
        // it.
        auto *dimmed = qobject_cast<QGraphicsOpacityEffect *>(control("login-account-dropdown")->graphicsEffect());
        QVERIFY(dimmed && dimmed->isEnabled());
        QCOMPARE(dimmed->opacity(), 0.55);
        // Only one button was pressed, yet buttons of both tabs turn busy, as they follow the
        // shared loading state and not the click.
        for (const char *name : {"login-submit", "register-submit", "register-google"})
            QVERIFY2(control<AuthBusyButton>(name)->isBusy(), name);
        saveReview(QStringLiteral("loading"));

        // The eye has to work, not just look enabled, while the request is running.
        click("login-show-password");
        QCOMPARE(control<QLineEdit>("login-password")->echoMode(), QLineEdit::Normal);

        QTRY_VERIFY_WITH_TIMEOUT(!state().loading, 10000);
        QCOMPARE(control<QLabel>("auth-error-banner")->text(), kSignInFailed);
        QVERIFY(!shown("auth-waiting-banner"));
        for (const char *name : kActionControls)
            QVERIFY2(control(name)->isEnabled(), name);
        QVERIFY(!dimmed->isEnabled());
        QVERIFY(!control<AuthBusyButton>("login-submit")->isBusy());
    }

    // An empty banner text means that no waiting banner may be shown at all.
    void waitingBannerNamesThePhase_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("banner");
        QTest::newRow("centre sign-in") << "centre sign-in" << "Signing in…";
        QTest::newRow("password reset") << "password reset" << "Sending reset instructions…";
        // No phase is set before the session exchange begins.
        QTest::newRow("registration") << "registration" << "";
    }

    // Starts one of three actions against delayed replies and checks the banner while the request
    // is still open.
    void waitingBannerNamesThePhase()
    {
        QFETCH(QString, action);
        QFETCH(QString, banner);
        m_loginReply = FakeReply::json(QJsonObject{}, 500).after(1000ms);
        m_firebaseReply.after(1000ms);
        // The centre account is chosen for its own sign-in only; with it the password button opens
        // the centre's help instead of sending a reset.
        openAt(700, action == QLatin1String("centre sign-in"));
        typeInto("login-email", QStringLiteral("parent@home.test"));
        typeInto("login-password", QStringLiteral("secret-pass"));
        if (action == QLatin1String("centre sign-in")) {
            click("login-submit");
        } else if (action == QLatin1String("password reset")) {
            click("login-password-help");
        } else {
            click("auth-tab-register");
            // Email and password carry over from the sign-in tab, so only the confirmation is
            // typed. It must match the password, which at 11 characters meets the minimum of 8.
            typeInto("register-confirm-password", QStringLiteral("secret-pass"));
            click("register-submit");
        }

        // Loading lasts for about the length of the reply's delay, so the checks follow as soon as
        // it starts.
        QTRY_VERIFY_WITH_TIMEOUT(state().loading, 2000);
        QCOMPARE(shown("auth-waiting-banner"), !banner.isEmpty());
        if (!banner.isEmpty())
            QCOMPARE(control<QLabel>("auth-waiting-banner")->text(), banner);
    }

    void tabSwitchClearsBannersKeepsCredentials_data()
    {
        QTest::addColumn<bool>("reducedAnimations");
        QTest::newRow("cross-fade") << false;
        QTest::newRow("reduced animations") << true;
    }

    void tabSwitchClearsBannersKeepsCredentials()
    {
        QFETCH(bool, reducedAnimations);
        // Overrides the setting from init() before the page is opened, so the row's value holds
        // from the start.
        UiCapabilities::setLowPowerForTesting(reducedAnimations);
        openAt(1000, true);
        typeInto("login-email", QStringLiteral("anna@centre.test"));
        // The spaces at both ends show that the password is carried between the tabs untrimmed.
        typeInto("login-password", QStringLiteral(" pass word "));
        click("login-submit");
        QTRY_VERIFY_WITH_TIMEOUT(!state().loading && state().error, 10000);
        // The phase outlives the failed sign-in, so its absence after the tab switch proves that
        // the switch cleared it.
        QVERIFY(state().loginPhase.has_value());

        click("auth-tab-register");
        // The clearing happens within the click itself, so there is no wait here.
        QVERIFY(!state().error && !state().info && !state().loginPhase);
        QVERIFY(!shown("auth-error-banner") && !shown("reset-saved-sign-in"));
        QCOMPARE(control<QLabel>("auth-heading")->text(), QStringLiteral("Create your account"));
        QVERIFY(control<QPushButton>("auth-tab-register")->isChecked());
        QVERIFY(!control<QPushButton>("auth-tab-login")->isChecked());
        QCOMPARE(control<QPushButton>("auth-tab-register")->accessibleDescription(), QStringLiteral("Selected"));
        // With animations the old form fades out as a label while the new one has a graphics
        // effect. Both are short-lived, so they are read straight after the click; with reduced
        // animations neither may exist.
        auto *fading = h.screen->findChild<QLabel *>(QStringLiteral("auth-form-fading-out"));
        QCOMPARE(fading != nullptr, !reducedAnimations);
        QCOMPARE(control("register-form")->graphicsEffect() != nullptr, !reducedAnimations);
        // Once the fade is over both must be gone, since an effect left on the form would go on
        // altering how it is drawn.
        QTRY_VERIFY(!h.screen->findChild<QLabel *>(QStringLiteral("auth-form-fading-out")));
        QVERIFY(!control("register-form")->graphicsEffect());
        QVERIFY(shown("register-form"));
        QVERIFY(!shown("login-form"));
        QCOMPARE(control<QLineEdit>("register-email")->text(), QStringLiteral("anna@centre.test"));
        QCOMPARE(control<QLineEdit>("register-password")->text(), QStringLiteral(" pass word "));

        click("auth-tab-login");
        QTRY_VERIFY(shown("login-form"));
        QCOMPARE(control<QLineEdit>("login-email")->text(), QStringLiteral("anna@centre.test"));
        QCOMPARE(control<QLineEdit>("login-password")->text(), QStringLiteral(" pass word "));
    }

    // The two eyes start with the same icon, so a changed icon or tool tip shows exactly which
    // field was affected.
    void confirmEyeChangesOnlyConfirmField()
    {
        openAt(1000);
        click("auth-tab-register");
        auto *password = control<QLineEdit>("register-password");
        auto *confirm = control<QLineEdit>("register-confirm-password");
        auto *passwordEye = control<QToolButton>("register-show-password");
        auto *confirmEye = control<QToolButton>("register-show-confirm-password");
        for (QLineEdit *field : {password, confirm, control<QLineEdit>("login-password")}) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // The masking character comes from the style, so the style is asked; 0x2022 is the
            // round bullet.
            QCOMPARE(QChar(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field)), QChar(0x2022));
            // These hints tell on-screen keyboards not to suggest words and not to show what is
            // typed.
            QVERIFY(field->inputMethodHints() & Qt::ImhNoPredictiveText);
            QVERIFY(field->inputMethodHints() & Qt::ImhHiddenText);
        }
        QCOMPARE(confirmEye->toolTip(), QStringLiteral("Show password"));
        QCOMPARE(iconImage(confirmEye), iconImage(passwordEye));

        // From here the icons must differ, which also shows that the equality above was not due to
        // two empty pictures.
        QTest::mouseClick(confirmEye, Qt::LeftButton);
        QCOMPARE(confirm->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmEye->toolTip(), QStringLiteral("Hide password"));
        QVERIFY(iconImage(confirmEye) != iconImage(passwordEye));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(passwordEye->toolTip(), QStringLiteral("Show password"));

        // The password's own eye serves both tabs and leaves the confirmation alone.
        QTest::mouseClick(confirmEye, Qt::LeftButton);
        QTest::mouseClick(passwordEye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(control<QLineEdit>("login-password")->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirm->echoMode(), QLineEdit::Password);
        QCOMPARE(confirmEye->toolTip(), QStringLiteral("Show password"));
        QCOMPARE(control<QLabel>("register-password-rule")->text(), QStringLiteral("Minimum 8 characters"));
    }

    // Each row lists the keys whose wording must be on the page in that view. The centreHelp keys
    // are seen only with the help dialog open, which the centre row takes care of.
    void textsFollowTheSavedLanguage_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("family sign-in")
            << false << false << "Welkom terug"
            << QStringList{"tab.logIn", "tab.createAccount", "account.signInWith", "account.familyTitle",
                           "account.familyText", "account.hint", "email", "emailHint", "password", "showPassword",
                           "forgotPassword", "logIn", "orContinueWith", "continueWithGoogle", "loginAsStudent",
                           "welcome.slogan", "welcome.tagline"};
        QTest::newRow("centre sign-in") << true << false << "Welkom terug"
                                        << QStringList{"account.centreHeading", "account.centreText", "centrePasswordHelp",
                                                       "centreHelp.text", "centreHelp.close"};
        QTest::newRow("registration")
            << false << true << "Skep jou rekening"
            << QStringList{"register.intro", "continueWithGoogle", "register.franchise", "register.orEmail", "email",
                           "emailHint", "register.displayName", "register.displayNameHint", "password",
                           "register.passwordRule", "register.confirmPassword", "register.submit"};
    }

    // Checks each language in two ways: all the listed wordings must be present, and no wording
    // that belongs only to the other language may be.
    void textsFollowTheSavedLanguage()
    {
        QFETCH(bool, centre);
        QFETCH(bool, registration);
        QFETCH(QString, heading);
        QFETCH(QStringList, keys);
        // Saved before the scope's first pass reads it, as at start-up: the screen is built in the
        // device's language and turns to the saved one once placed.
        Preferences::instance().setString(KestrovaLanguageScope::kPreferenceKey, QStringLiteral("af"));
        openAt(1000, centre);
        QTRY_COMPARE(m_scope->language(), QStringLiteral("af"));
        QCOMPARE(m_picker->text(), QStringLiteral("AF"));
        if (registration)
            click("auth-tab-register");
        // The help stays open through the language change below, so its texts must change while
        // they are on show.
        if (centre)
            click("login-password-help");
        QCOMPARE(control<QLabel>("auth-heading")->text(), heading);
        QStringList texts = screenTexts();
        // The temporary made by toLatin1() lives until the end of the whole expression, so the
        // pointer stays valid during the call to text().
        for (const QString &key : std::as_const(keys))
            QVERIFY2(texts.contains(AuthCopy(true).text(key.toLatin1().constData())), qPrintable(key));
        const QStringList slipsAfrikaans = otherLanguageTexts(true);
        QVERIFY2(slipsAfrikaans.isEmpty(), qPrintable(slipsAfrikaans.join(QStringLiteral(" | "))));

        // The picker's first entry is English and its second Afrikaans. The change is complete
        // when trigger() returns, so nothing waits after it.
        m_picker->menu()->actions().at(0)->trigger();
        QCOMPARE(m_scope->language(), QStringLiteral("en"));
        QCOMPARE(control<QLabel>("auth-heading")->text(),
                 registration ? QStringLiteral("Create your account") : QStringLiteral("Welcome back"));
        // screenTexts() returns a copy, so the texts must be collected again after the change.
        texts = screenTexts();
        for (const QString &key : std::as_const(keys))
            QVERIFY2(texts.contains(AuthCopy(false).text(key.toLatin1().constData())), qPrintable(key));
        const QStringList slipsEnglish = otherLanguageTexts(false);
        QVERIFY2(slipsEnglish.isEmpty(), qPrintable(slipsEnglish.join(QStringLiteral(" | "))));
    }

    void bannersFollowTheLanguage_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("afrikaans");
        QTest::newRow("sign-in without password") << false << "" << "Email and password required"
                                                  << "E-pos en wagwoord word vereis";
        // "short" has 5 characters, below the minimum of 8. It is typed into both password fields,
        // so a mismatch cannot be the reason for the refusal.
        QTest::newRow("registration with a short password") << true << "short" << "Password must be at least 8 characters"
                                                            << "Die wagwoord moet minstens 8 karakters lank wees";
    }

    // The sign-in keeps its messages in English; the banner shows them in the page's language.
    void bannersFollowTheLanguage()
    {
        QFETCH(bool, registration);
        QFETCH(QString, password);
        QFETCH(QString, kept);
        QFETCH(QString, afrikaans);
        Preferences::instance().setString(KestrovaLanguageScope::kPreferenceKey, QStringLiteral("af"));
        openAt(1000);
        QTRY_COMPARE(m_scope->language(), QStringLiteral("af"));
        if (registration) {
            click("auth-tab-register");
            typeInto("register-email", QStringLiteral("sam@example.com"));
            typeInto("register-password", password);
            typeInto("register-confirm-password", password);
        } else {
            typeInto("login-email", QStringLiteral("sam@example.com"));
        }
        click(registration ? "register-submit" : "login-submit");
        // The state holds the English text although the page is in Afrikaans. A translated text
        // stored here would not follow a later change of language.
        QTRY_COMPARE(state().error, std::optional<QString>(kept));
        auto *banner = control<AuthBanner>("auth-error-banner-box");
        QVERIFY(banner->isVisibleTo(h.screen));
        QCOMPARE(banner->message(), afrikaans);

        // Changing the language rewords the open banner without a new attempt, and the stored
        // message stays as it was.
        m_picker->menu()->actions().at(0)->trigger();
        QCOMPARE(banner->message(), kept);
        QCOMPARE(state().error, std::optional<QString>(kept));
    }

    // Goes through three kinds of opening in turn: the guide as a sheet over the page, the chat as
    // a popup of the window, and pairing as a new page in the navigator.
    void helpButtonsFollowLanguageAndOpen()
    {
        openAt(1000);
        auto *guide = control("auth-brand-column")->findChild<LearningWorldGuideButton *>();
        QCOMPARE(m_picker->text(), QStringLiteral("EN"));
        QCOMPARE(guide->text(), kGuideEnglish);

        m_picker->menu()->actions().at(1)->trigger();
        QCOMPARE(m_picker->text(), QStringLiteral("AF"));
        QCOMPARE(guide->text(), kGuideAfrikaans);
        saveReview(QStringLiteral("afrikaans"));

        QTest::mouseClick(guide, Qt::LeftButton);
        QList<OverlaySheet *> sheets = OverlaySheet::openOver(h.screen);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->kind(), OverlaySheet::Kind::bottomSheet);
        QVERIFY(qobject_cast<LearningWorldGuide *>(sheets.first()->content()));
        // Must be closed before the chat is opened, since the check after that click expects no
        // sheets over the screen.
        sheets.first()->dismiss();

        // "Help & support" opens the standalone chat; "Close help" returns to the sign-in screen.
        QTest::mouseClick(control<QFrame>("auth-card")->findChild<SupportChatButton *>(), Qt::LeftButton);
        QVERIFY(OverlaySheet::openOver(h.screen).isEmpty());
        // The popup is searched for from the window, not the screen. The QPointer turns null once
        // it is deleted, which is what the wait after the close button looks for.
        QPointer<YarlaPopupDialog> chatPopup = h.screen->window()->findChild<YarlaPopupDialog *>();
        QVERIFY(chatPopup);
        auto *chat = chatPopup->findChild<SupportChatScreen *>();
        QVERIFY(chat && !chat->embedded());
        QTest::mouseClick(chat->findChild<QToolButton *>(QStringLiteral("support-close")), Qt::LeftButton);
        QTRY_VERIFY(!chatPopup);
        // A depth of 1 shows that the chat added no page, so closing it leaves the sign-in screen
        // on top.
        QCOMPARE(h.navigator->depth(), 1);

        click("login-as-student");
        QTRY_COMPARE(h.navigator->depth(), 2);
        QVERIFY(qobject_cast<PlayerPairingScreen *>(h.navigator->topPage()));
    }
};

// Supplies the program's main(). The .moc file is included below because a class with Q_OBJECT
// declared in a .cpp file needs its generated code in the same translation unit.
KESTROVA_WIDGET_TEST_MAIN(AuthScreenLayoutTest)
#include "auth_screen_layout_test.moc"
