/*
 * Checks the help guide about learning worlds, from the button that opens it to the sheet that
 * shows it. Most tests put a button into a language scope, click it, and fetch the guide from the
 * sheet lying over that button; the last one starts from three real screens instead. The texts,
 * icons and sizes are then compared with fixed expectations, and the sheet is closed in different
 * ways. The scope borrows the Preferences made in init, so each test's local scope has to be gone
 * before cleanup resets them.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/family/family_home_records.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "features/family/hub/parent_family_home.h"
#include "features/help/support/learning_world_guide.h"
#include "features/help/support/learning_world_guide_button.h"
#include "features/help/support/zida_avatar.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/auth_welcome.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The ten texts of each language, letter for letter.
const QStringList kLwgEnglish{
    QStringLiteral("One family, two ways to sign in"),
    QStringLiteral("Choose “Kestrova family” for your family account. Already with Yarla Halvery? Choose “Yarla Halvery "
                   "Reading Centre” and its logo under “Sign in with”, then use your centre account’s details."),
    QStringLiteral("Connect your Vuvivovo Dered"),
    QStringLiteral("In your parent dashboard, open Vuvivovo Dereds and choose Connect. You can connect more than one available "
                   "provider using each provider’s account. Signing in opens that provider’s Vuvivovo Dered; its linked "
                   "children and learning stay separate."),
    QStringLiteral("Find centre learning in its world"),
    QStringLiteral("Open the centre’s world, then your child. Assigned lessons, published reports and schedules appear when "
                   "your provider makes them available. If a child or lesson is missing, ask the centre to check the link or "
                   "assignment."),
    QStringLiteral("Keep exploring at home"),
    QStringLiteral("Home practice and Arcade live in your child’s Kestrova space. They are separate from centre assignments."),
    QStringLiteral("Hand over safely"),
    QStringLiteral("Choose the right child before starting. When your sign-in supports Kid Mode on a shared device, return "
                   "with your parent PIN. You can also connect a separate child device. Saved learning stays with that child."),
};
// Title and body alternate in the same order as in the English list, five pairs in all. The lists
// are compared whole, so a topic that is added, dropped or moved fails the test just as a changed
// letter does.
const QStringList kLwgAfrikaans{
    QStringLiteral("Een gesin, twee maniere om aan te meld"),
    QStringLiteral("Kies “Kestrova family” vir jou gesinsrekening. Is jy reeds by Yarla Halvery? Kies “Yarla Halvery Reading "
                   "Centre” en sy logo onder “Sign in with” en gebruik jou sentrumrekening se aanmeldbesonderhede."),
    QStringLiteral("Koppel jou Leerwêreld"),
    QStringLiteral("Maak Leerwêrelde op jou ouerkontroleskerm oop en kies Koppel. Jy kan meer as een beskikbare verskaffer "
                   "koppel met elke verskaffer se rekening. Aanmelding maak daardie verskaffer se Leerwêreld oop; sy "
                   "gekoppelde kinders en leerwerk bly apart."),
    QStringLiteral("Vind sentrumleer in sy wêreld"),
    QStringLiteral("Maak die sentrum se wêreld en dan jou kind oop. Toegewysde lesse, gepubliseerde verslae en roosters "
                   "verskyn wanneer jou verskaffer dit beskikbaar stel. Vra die sentrum om die koppeling of opdrag na te gaan "
                   "as ’n kind of les ontbreek."),
    QStringLiteral("Hou aan om tuis te ontdek"),
    QStringLiteral("Tuisoefening en Arcade is in jou kind se Kestrova-ruimte. Dit is apart van sentrumopdragte."),
    QStringLiteral("Gee die toestel veilig oor"),
    QStringLiteral("Kies die regte kind voordat julle begin. Wanneer jou aanmelding Kindermodus op ’n gedeelde toestel "
                   "ondersteun, keer met jou ouer-PIN terug. Jy kan ook ’n aparte kindertoestel koppel. Gestoorde leerwerk "
                   "bly by daardie kind."),
};

// The guide's topic texts in order: title, body, title, body, ...
QStringList lwgTopicTexts(const LearningWorldGuide *guide)
{
    // Rows are found by object name in the order of the widget tree, so the result also checks the
    // order of the topics.
    QStringList texts;
    for (const QWidget *row : guide->findChildren<QWidget *>(QStringLiteral("learning-world-guide-topic"))) {
        texts << row->findChild<QLabel *>(QStringLiteral("learning-world-guide-topic-title"))->text()
              << row->findChild<QLabel *>(QStringLiteral("learning-world-guide-topic-body"))->text();
    }
    return texts;
}

// Looks at the last sheet in the list for this widget. The result is null both when no sheet is
// open and when that sheet holds some other content, so callers verify it before use.
LearningWorldGuide *lwgOpenGuide(const QWidget *over)
{
    const QList<OverlaySheet *> open = OverlaySheet::openOver(over);
    return open.isEmpty() ? nullptr : qobject_cast<LearningWorldGuide *>(open.constLast()->content());
}
} // namespace

class LearningWorldGuideTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew for each test, but on the same prefs.ini, since the directory lives as long as the
    // test object. Each test selects its language explicitly and so does not depend on what the
    // file holds.
    std::unique_ptr<Preferences> m_preferences;

    // A page in a language scope of 1000 × 800 holding `content`, shown.
    std::unique_ptr<KestrovaLanguageScope> scoped(QWidget *content, const QString &language)
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(content);
        layout->addStretch(1);
        auto scope = std::make_unique<KestrovaLanguageScope>(page, nullptr, m_preferences.get());
        scope->resize(1000, 800);
        scope->show();
        // The language is chosen after the scope is shown, so the content must update itself; the
        // button was constructed before any language was selected.
        KestrovaLanguageScope::select(page, language);
        // QVERIFY contains a plain return and cannot be used in a function that returns a value,
        // so a failed exposure is only logged here.
        if (!QTest::qWaitForWindowExposed(scope.get()))
            qWarning("the guide page was not exposed");
        QCoreApplication::processEvents();
        return scope;
    }

private Q_SLOTS:
    void init() { m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))); }
    void cleanup() { m_preferences.reset(); }

    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("afrikaans");
        QTest::newRow("af") << "af" << true;
        QTest::newRow("en") << "en" << false;
        // A language without guide texts of its own falls back to English, on the button as well
        // as in the guide.
        QTest::newRow("de shows English") << "de" << false;
    }
    void textsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, afrikaans);
        auto *button = new LearningWorldGuideButton(false);
        const auto scope = scoped(button, language);
        QCOMPARE(button->text(), afrikaans ? QStringLiteral("Zode: hoe Leerwêrelde werk") : QStringLiteral("Zode: how Vuvivovo Dereds work"));
        QCOMPARE(button->property("iconName").toString(), QStringLiteral("sparkle"));
        QCOMPARE(button->iconSize(), QSize(18, 18));

        // The guide does not exist until this click, so the language has to be set before it.
        QTest::mouseClick(button, Qt::LeftButton);
        LearningWorldGuide *guide = lwgOpenGuide(button);
        QVERIFY(guide);
        QCOMPARE(guide->isAfrikaans(), afrikaans);
        QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("learning-world-guide-title"))->text(),
                 afrikaans ? QStringLiteral("Jou Leerwêrelde,\nsaam met Zode") : QStringLiteral("Your Vuvivovo Dereds,\nwith Zode"));
        // Plain text keeps the line break in the title as a line break and stops the label from
        // interpreting any markup.
        QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("learning-world-guide-title"))->textFormat(), Qt::PlainText);
        QCOMPARE(guide->findChild<QToolButton *>(QStringLiteral("learning-world-guide-close"))->toolTip(),
                 afrikaans ? QStringLiteral("Sluit gids") : QStringLiteral("Close guide"));
        QCOMPARE(lwgTopicTexts(guide), afrikaans ? kLwgAfrikaans : kLwgEnglish);
        QStringList icons;
        // One icon belongs to each of the five topics. Collecting the names in tree order checks
        // that they stand in the right sequence, not merely that they are present.
        for (const QLabel *icon : guide->findChildren<QLabel *>(QStringLiteral("learning-world-guide-icon"))) {
            icons << icon->property("iconName").toString();
            QCOMPARE(icon->size(), QSize(26, 26));
        }
        QCOMPARE(icons, (QStringList{"login", "globe", "book", "rocket", "people"}));
        auto *avatar = guide->findChild<ZidaAvatar *>(QStringLiteral("learning-world-guide-avatar"));
        QVERIFY(avatar);
        QCOMPARE(avatar->avatarSize(), 56);
    }

    // Without visible text the label has to reach the user in other ways, so the same translated
    // string must serve as tooltip and as accessible name. The icon also differs from the one on
    // the button with text.
    void theIconOnlyButton()
    {
        auto *button = new LearningWorldGuideButton(true);
        const auto scope = scoped(button, QStringLiteral("af"));
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->toolTip(), button->label());
        QCOMPARE(button->accessibleName(), button->label());
        QCOMPARE(button->property("iconName").toString(), QStringLiteral("help"));
        QVERIFY(!button->icon().isNull());
    }

    // The button follows a change of language at once, while a guide that is already open keeps
    // the texts it was opened with.
    void anOpenGuideKeepsItsLanguage()
    {
        auto *button = new LearningWorldGuideButton(false);
        const auto scope = scoped(button, QStringLiteral("en"));
        QTest::mouseClick(button, Qt::LeftButton);
        LearningWorldGuide *guide = lwgOpenGuide(button);
        QVERIFY(guide);
        KestrovaLanguageScope::select(button, QStringLiteral("af"));
        QCOMPARE(button->text(), QStringLiteral("Zode: hoe Leerwêrelde werk"));
        // The same pointer shows that the guide was neither closed nor rebuilt by the change, so
        // the English texts below belong to the original guide.
        QCOMPARE(lwgOpenGuide(button), guide);
        QCOMPARE(lwgTopicTexts(guide), kLwgEnglish);
        QCOMPARE(guide->findChild<QToolButton *>(QStringLiteral("learning-world-guide-close"))->toolTip(), QStringLiteral("Close guide"));
    }

    void theSheetClosesAndLooksAsItShould_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("dragged away") << "drag";
    }
    void theSheetClosesAndLooksAsItShould()
    {
        QFETCH(QString, how);
        auto *button = new LearningWorldGuideButton(false);
        const auto scope = scoped(button, QStringLiteral("en"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<OverlaySheet *> open = OverlaySheet::openOver(button);
        QCOMPARE(open.size(), 1);
        // The sheet deletes itself after closing. The QPointer turns null at that moment, which
        // lets the end of the test wait for it.
        QPointer<OverlaySheet> sheet = open.constFirst();
        auto *guide = qobject_cast<LearningWorldGuide *>(sheet->content());
        QVERIFY(guide);
        // The guide brings its own title, so the sheet must not add a second one above it.
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("overlay-sheet-title")));
        QTRY_VERIFY(sheet->dragHandle() && sheet->dragHandle()->isVisible());
        QCOMPARE(sheet->panel()->palette().color(QPalette::Window), QColor(0x10, 0x14, 0x25));
        // For a window 800 high this is 800 * 0.86 = 688, which also satisfies the check below
        // that the panel fills more than half of the scope.
        QCOMPARE(guide->height(), qRound(scope->window()->height() * 0.86));
        QVERIFY(scope->rect().contains(sheet->panel()->geometry()));
        QVERIFY(sheet->panel()->height() > scope->height() / 2);
        QSignalSpy dismissed(sheet.data(), &OverlaySheet::dismissed);

        if (how == QLatin1String("close")) {
            QTest::mouseClick(guide->findChild<QToolButton *>(QStringLiteral("learning-world-guide-close")), Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            QWidget *handle = sheet->dragHandle();
            const QPoint start = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            // The move goes 0.7 of the scope height down, 560 of 800, with the left button held.
            // No release follows, so the drag alone must dismiss the sheet.
            QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() + scope->height() * 0.7),
                             handle->mapToGlobal(QPointF(start.x(), start.y() + scope->height() * 0.7)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &move);
        }
        // All three ways have to report the dismissal exactly once and by the time the input call
        // returns. The deletion may come later, which is why the next check waits.
        QCOMPARE(dismissed.size(), 1);
        QTRY_VERIFY(!sheet);
        QVERIFY(OverlaySheet::openOver(button).isEmpty());
        QVERIFY(button->isVisible());
    }

    void everyRoadOpensTheGuide_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("sign-in welcome") << "welcome";
        QTest::newRow("parent family home") << "home";
        QTest::newRow("learning-world screen") << "world";
    }
    // Each road builds a real screen with as little data as it accepts, makes it the only page of
    // a navigator and looks for the guide button on it.
    void everyRoadOpensTheGuide()
    {
        QFETCH(QString, road);
        Navigator navigator{RouteTable()};
        QWidget *screen = nullptr;
        if (road == QLatin1String("welcome")) {
            screen = new AuthWelcome(new QLabel(QStringLiteral("Sign in")));
        } else if (road == QLatin1String("home")) {
            screen = new ParentFamilyHome(ParentFamilyHomeInputs());
        } else {
            LearningWorld world;
            world.key = QStringLiteral("w");
            world.name = QStringLiteral("Hill Centre");
            world.status = QStringLiteral("Connected learning");
            screen = new LearningWorldScreen(world);
        }
        navigator.replaceAll(screen);
        auto scope = std::make_unique<KestrovaLanguageScope>(&navigator, nullptr, m_preferences.get());
        scope->resize(1280, 800);
        scope->show();
        KestrovaLanguageScope::select(&navigator, QStringLiteral("af"));
        QVERIFY(QTest::qWaitForWindowExposed(scope.get()));
        // The scope has become the parent of the navigator, which lives on the stack. Locals are
        // destroyed in reverse order, so this guard runs first and detaches the navigator;
        // otherwise the scope would delete an object it did not allocate. The guard must therefore
        // stay declared after the scope.
        const auto release = qScopeGuard([&] { navigator.setParent(nullptr); });

        LearningWorldGuideButton *button = nullptr;
        // A screen may hold guide buttons that are hidden in the current layout. Only a visible
        // one can be clicked, and if there are several the last one is used.
        for (LearningWorldGuideButton *candidate : screen->findChildren<LearningWorldGuideButton *>()) {
            if (candidate->isVisible())
                button = candidate;
        }
        QVERIFY(button);
        // Only the learning-world screen uses the form without text; the other two show the full
        // label.
        QCOMPARE(button->isCompact(), road == QLatin1String("world"));
        QTest::mouseClick(button, Qt::LeftButton);
        LearningWorldGuide *guide = lwgOpenGuide(button);
        QVERIFY(guide);
        QVERIFY(guide->isAfrikaans());
        QTest::mouseClick(guide->findChild<QToolButton *>(QStringLiteral("learning-world-guide-close")), Qt::LeftButton);
        QTRY_VERIFY(OverlaySheet::openOver(button).isEmpty());
        // The guide lies over the page as a sheet and is not pushed as a page, so opening and
        // closing it must leave the navigator where it was.
        QCOMPARE(navigator.topPage(), screen);
        QVERIFY(button->isVisible());
    }
};

KESTROVA_WIDGET_TEST_MAIN(LearningWorldGuideTest)
#include "learning_world_guide_test.moc"
