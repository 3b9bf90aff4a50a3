/*
 * Drives the help popup as a user would, with real key presses and clicks, against a fake support
 * service that lives for the whole run. The first tests place the popup on its own and read back
 * its labels and cards for different sizes, searches and languages. Later ones open the chat page
 * from it, then show it over a window and follow each way of closing it to the result the caller
 * receives. The service's request count ties these together: browsing guides must leave it at 0,
 * and opening the chat must raise it.
 */
#include "copy_table_english.h"
#include "shown_texts.h"
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_support_service.h"
#include "secure_storage_wipe.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_help_popup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The words are chosen for the search rows: "game" is a keyword of the last two guides, "spelling"
// belongs to one, and nothing here speaks of reports. Three guides also leave one card over when
// they are laid out in two columns.
QList<YarlaScreenHelpAction> popupFixture()
{
    const auto action = [](const char *title, const char *description, QStringList keywords) {
        return YarlaScreenHelpAction{QString::fromUtf8(title), QString::fromUtf8(description), QIcon(), {},
                                     std::move(keywords)};
    };
    return {
        action("How this lesson works", "Activities, completion, saved results and the arcade.", {QStringLiteral("xp")}),
        action("Spelling", "Watch each word, then type it.", {QStringLiteral("spelling"), QStringLiteral("game")}),
        action("Reading & Comprehension", "Read the story, then answer.", {QStringLiteral("reading"), QStringLiteral("game")}),
    };
}

// Returns the text of the first label of that name that is not hidden below root. An empty result
// therefore covers a missing label, a hidden one and a blank one alike, and the rows that expect
// an empty string rely on this.
QString popupLabel(const QWidget *root, const char *name)
{
    for (const QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name))) {
        if (label->isVisibleTo(root))
            return label->text();
    }
    return QString();
}

// Hidden cards are left out, so a card that a new search has hidden but not yet deleted is not
// counted. The layout tests use positions in this list as the order of the guides.
QList<YarlaGuideCard *> popupCards(const QWidget *root)
{
    QList<YarlaGuideCard *> cards;
    for (YarlaGuideCard *card : root->findChildren<YarlaGuideCard *>()) {
        if (card->isVisibleTo(root))
            cards.append(card);
    }
    return cards;
}

QStringList popupCardTitles(const QWidget *root)
{
    QStringList titles;
    for (const YarlaGuideCard *card : popupCards(root))
        titles.append(card->accessibleName());
    return titles;
}

} // namespace

class YarlaHelpPopupTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSupportService> m_service;
    // Lives from init() to the end of cleanup(), so each data row runs with the fake service's
    // origin in the configuration.
    std::unique_ptr<AppConfigOverride> m_config;

    // Counts from the reset in init(), not from the start of the run, so a test can compare it
    // with 0 even after an earlier row has used the chat.
    int supportRequests() const { return int(m_service->backend().requests().size()); }

private Q_SLOTS:
    void initTestCase()
    {
        trustFakeBackendCertificate();
        m_service = std::make_unique<FakeSupportService>();
    }

    void init()
    {
        // QTest calls init() before each data row, not just once per test function. Emptying the
        // storage and the fake backend here keeps a conversation from one row out of the next.
        wipeSecureStorageService(AppConfig::secureStorageService());
        m_service->backend().reset();
        m_config = std::make_unique<AppConfigOverride>(
            [origin = m_service->origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
    }

    void cleanup()
    {
        // The order matters. Objects given to deleteLater() are destroyed first, then the test
        // waits until no error zone is running, and only then is the override dropped. Dropped
        // earlier, work still under way could read a configuration without the fake origin.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_config.reset();
    }

    void headerFollowsHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("avatar");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("language");
        // The two heights lie on either side of the 480 limit that the test compares with: 470
        // gives the short header, 600 the tall one. The short header has neither area nor kicker,
        // hence the empty strings.
        QTest::newRow("short") << 470 << 44 << QStringLiteral("Ask Zode") << QString() << QString() << "en_GB";
        QTest::newRow("tall") << 600 << 76 << QStringLiteral("Hi, I’m Zode.") << QStringLiteral("Zode · My lesson")
                              << QStringLiteral("YOUR ZORALUNE COMPANION") << "en_GB";
        // Built before it is placed, the popup reads its language again when it shows.
        QTest::newRow("short, Afrikaans") << 470 << 44 << QStringLiteral("Vra Zode") << QString() << QString() << "af_ZA";
        // The area and the guides the screen hands over in English read Afrikaans too.
        QTest::newRow("tall, Afrikaans") << 600 << 76 << QStringLiteral("Hallo, ek is Zode.") << QStringLiteral("Zode · My les")
                                         << QStringLiteral("JOU ZORALUNE-METGESEL") << "af_ZA";
    }

    void headerFollowsHeight()
    {
        QFETCH(int, height);
        QFETCH(int, avatar);
        QFETCH(QString, title);
        QFETCH(QString, area);
        QFETCH(QString, kicker);
        QFETCH(QString, language);
        YarlaHelpPopup popup(QStringLiteral("My lesson"), QStringLiteral("About the lesson."), popupFixture());
        popup.setLocale(QLocale(language));
        popup.resize(700, height);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(popup.isShort(), height < 480);
        QCOMPARE(popup.findChild<YarlaAvatar *>()->avatarSize(), avatar);
        QCOMPARE(popupLabel(&popup, "yarla-popup-title"), title);
        QCOMPARE(popupLabel(&popup, "yarla-popup-area"), area);
        QCOMPARE(popupLabel(&popup, "yarla-popup-kicker"), kicker);
    }

    void searchRebuildsTheGuides_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("noMatch");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("language");
        const QStringList all = {QStringLiteral("How this lesson works"), QStringLiteral("Spelling"),
                                 QStringLiteral("Reading & Comprehension")};
        // The line on the chat entry while nothing is being searched for; any real search text
        // replaces it with a line that quotes the text.
        const QString general = QStringLiteral("Get an explanation, report a problem, or reach a real person.");
        QTest::newRow("nothing") << QString() << all << QStringLiteral("EXPLORE MY LESSON") << false << general << QString();
        QTest::newRow("spaces") << QStringLiteral("   ") << all << QStringLiteral("EXPLORE MY LESSON") << false << general << QString();
        // The spaces around the word are trimmed before it is quoted, and the heading has its own
        // singular form for one match.
        QTest::newRow("one match") << QStringLiteral(" spelling ") << QStringList{QStringLiteral("Spelling")}
                                   << QStringLiteral("1 MATCHING GUIDE") << false << QStringLiteral("Ask about “spelling”") << QString();
        QTest::newRow("two matches") << QStringLiteral("game") << QStringList{QStringLiteral("Spelling"), QStringLiteral("Reading & Comprehension")}
                                     << QStringLiteral("2 MATCHING GUIDES") << false << QStringLiteral("Ask about “game”") << QString();
        // The search looks for the English word behind "verslae", but the entry line quotes what
        // was typed.
        QTest::newRow("no report guide") << QStringLiteral("verslae") << QStringList() << QStringLiteral("0 MATCHING GUIDES")
                                         << true << QStringLiteral("Ask about “verslae”") << QString();
        QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringList() << QStringLiteral("0 MATCHING GUIDES")
                                           << true << QStringLiteral("Ask about “<b>x</b>”") << QString();
        // The lesson's sections the screen hands over in English read Afrikaans too.
        const QStringList alle = {QStringLiteral("Hoe hierdie les werk"), QStringLiteral("Spelling"),
                                  QStringLiteral("Lees en begrip")};
        QTest::newRow("nothing, Afrikaans") << QString() << alle << QStringLiteral("VERKEN MY LES") << false
                                            << QStringLiteral("Kry ’n verduideliking, meld ’n probleem aan of bereik ’n regte mens.")
                                            << "af_ZA";
        // The keywords still match when the guides' titles are shown in Afrikaans: "game" finds
        // the same two guides as in English.
        QTest::newRow("two matches, Afrikaans") << QStringLiteral("game")
                                                << QStringList{QStringLiteral("Spelling"), QStringLiteral("Lees en begrip")}
                                                << QStringLiteral("2 PASSENDE GIDSE") << false << QStringLiteral("Vra oor “game”")
                                                << "af_ZA";
    }

    void searchRebuildsTheGuides()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, cards);
        QFETCH(QString, section);
        QFETCH(bool, noMatch);
        QFETCH(QString, entry);
        QFETCH(QString, language);
        YarlaHelpPopup popup(QStringLiteral("My lesson"), QStringLiteral("About the lesson."), popupFixture());
        // An empty language column means the popup keeps its default locale and is expected to
        // read English.
        const bool afrikaans = !language.isEmpty();
        if (afrikaans)
            popup.setLocale(QLocale(language));
        popup.resize(500, 700);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        // The keys arrive one by one, so the guides pass through every partial query, such as "g"
        // and "ga" on the way to "game". The checks below do not wait, so the popup has to be up
        // to date as soon as the last key is handled.
        QTest::keyClicks(popup.searchField(), typed);
        QCOMPARE(popupCardTitles(&popup), cards);
        QCOMPARE(popupLabel(&popup, "yarla-guide-section"), section);
        QCOMPARE(!popupLabel(&popup, "yarla-guide-empty").isEmpty(), noMatch);
        QCOMPARE(popupLabel(&popup, "yarla-chat-entry-line"), entry);
        // Comparing text() cannot show this, since it returns the same string in either format.
        // With QLabel's default, Qt::AutoText, a typed <b>x</b> could be drawn as bold text
        // instead of being shown as typed.
        QCOMPARE(popup.findChild<QLabel *>(QStringLiteral("yarla-chat-entry-line"))->textFormat(), Qt::PlainText);
        auto *clear = popup.findChild<QToolButton *>(QStringLiteral("yarla-guide-clear"));
        // Goes by the raw text, not the trimmed one: three spaces list all the guides, yet the
        // button is there to clear them.
        QCOMPARE(clear->isVisibleTo(&popup), !typed.isEmpty());
        QCOMPARE(popup.searchField()->placeholderText(),
                 afrikaans ? QStringLiteral("Waar is…? Wat doen…?") : QStringLiteral("Where is…? What does…?"));
        // Catches any English left on screen that the comparisons above do not name one by one.
        if (afrikaans)
            QCOMPARE(englishCopyTexts(shownTexts(&popup)), QStringList());
        QVERIFY(!popup.chatOpened());
    }

    void cardsTakeTwoColumnsWhenWide()
    {
        YarlaHelpPopup popup(QStringLiteral("My lesson"), QString(), popupFixture());
        popup.resize(900, 900);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTRY_COMPARE(popupCards(&popup).size(), 3);
        const QList<YarlaGuideCard *> wide = popupCards(&popup);
        // Equal y means the first two cards share a row; the third has to start a new one. The gap
        // is measured from the right edge of the first card to the left edge of the second.
        QTRY_COMPARE(wide.at(0)->y(), wide.at(1)->y());
        QVERIFY(wide.at(2)->y() > wide.at(0)->y());
        QCOMPARE(wide.at(1)->x() - (wide.at(0)->x() + wide.at(0)->width()), 12);
        QCOMPARE(wide.at(0)->accent(), QColor(0x65, 0x50, 0xA4));
        QCOMPARE(wide.at(1)->accent(), QColor(0x22, 0x77, 0x6A));
        // The accents repeat: index 4 has the colour of the first card again, while index 3 still
        // has one of its own.
        QCOMPARE(YarlaGuideCard::accentFor(4), QColor(0x65, 0x50, 0xA4));
        QCOMPARE(YarlaGuideCard::accentFor(3), QColor(0x3C, 0x71, 0xAB));

        popup.resize(450, 900);
        // The cards are looked up again on each try, because the pointers in wide may be out of
        // date after the resize. The size is checked first, so at(1) is not reached while the list
        // is too short.
        QTRY_VERIFY(popupCards(&popup).size() == 3 && popupCards(&popup).at(1)->y() > popupCards(&popup).at(0)->y());
    }

    void chatPageOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("typed");
        // Optional, so that "no question" differs from an empty one. The tab row types a search
        // and still expects none: only the chat entry carries the search over, trimmed, and with
        // an empty search it carries nothing.
        QTest::addColumn<std::optional<QString>>("question");
        QTest::newRow("tab") << QStringLiteral("yarla-chat-tab") << QStringLiteral("spelling") << std::optional<QString>();
        QTest::newRow("entry with a search") << QStringLiteral("yarla-chat-entry") << QStringLiteral("  where is xp ")
                                             << std::optional<QString>(QStringLiteral("where is xp"));
        QTest::newRow("entry without a search") << QStringLiteral("yarla-chat-entry") << QString() << std::optional<QString>();
    }

    void chatPageOnlyWhenAsked()
    {
        QFETCH(QString, opener);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, question);
        YarlaHelpPopup popup(QStringLiteral("My lesson"), QString(), popupFixture());
        popup.resize(600, 700);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTest::keyClicks(popup.searchField(), typed);
        // The chat page is not merely hidden at this point, it has not been created; the click on
        // the opener creates it.
        QVERIFY(!popup.findChild<SupportChatScreen *>());
        auto *guides = popup.findChild<QPushButton *>(QStringLiteral("yarla-guides-tab"));
        auto *chat = popup.findChild<QPushButton *>(QStringLiteral("yarla-chat-tab"));
        QVERIFY(guides->isChecked() && !chat->isChecked());

        // Guides alone never reach the support service.
        QCOMPARE(supportRequests(), 0);
        QTest::mouseClick(popup.findChild<QPushButton *>(opener), Qt::LeftButton);
        QVERIFY(popup.findChild<SupportChatScreen *>());
        QVERIFY(popup.chatOpened() && popup.chatTabSelected());
        QCOMPARE(popup.chatQuestion(), question);
        QVERIFY(popup.chatScreen()->isVisibleTo(&popup));
        QVERIFY(popup.chatScreen()->embedded() && popup.chatScreen()->active());
        // The question is placed in the message field, which stays empty when there is none.
        QCOMPARE(popup.chatScreen()->messageField()->toPlainText(), question.value_or(QString()));
        QTRY_VERIFY(popup.chatScreen()->conversation().has_value());
        QVERIFY(supportRequests() > 0);
        QVERIFY(!popup.findChild<QScrollArea *>(QStringLiteral("yarla-guides"))->isVisibleTo(&popup));
        QVERIFY(chat->isChecked() && !guides->isChecked());

        // Back to the guides: the search and the chat page are kept.
        SupportChatScreen *page = popup.chatScreen();
        QTest::mouseClick(guides, Qt::LeftButton);
        QVERIFY(!popup.chatTabSelected());
        QVERIFY(!page->active());
        QCOMPARE(popup.searchField()->text(), typed);
        QCOMPARE(popup.chatScreen(), page);
        QVERIFY(popup.findChild<QScrollArea *>(QStringLiteral("yarla-guides"))->isVisibleTo(&popup));
    }

    void popupOverTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        // The title of the guide the caller should get back; empty means the popup closes without
        // a choice.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("guide card") << QStringLiteral("card") << QStringLiteral("Spelling");
        QTest::newRow("close help") << QStringLiteral("close") << QString();
        QTest::newRow("window closed") << QStringLiteral("window") << QString();
        QTest::newRow("Escape in its search field") << QStringLiteral("escape inside") << QString();
        QTest::newRow("Escape where the window's focus was") << QStringLiteral("escape under") << QString();
        QTest::newRow("guide shown in the chat") << QStringLiteral("chat") << QStringLiteral("Spelling");
    }

    void popupOverTheWindow()
    {
        QFETCH(QString, how);
        QFETCH(QString, chosen);
        // Held by pointer because one of the rows destroys the window while the popup is still
        // open.
        auto window = std::make_unique<QWidget>();
        window->resize(1000, 900);
        // Fills the whole window, so a click that got past the popup would land on it and be
        // counted.
        auto *screen = new QPushButton(QStringLiteral("under"), window.get());
        screen->setGeometry(0, 0, 1000, 900);
        int underClicks = 0;
        connect(screen, &QPushButton::clicked, screen, [&underClicks] { ++underClicks; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        SharedResult<std::optional<YarlaScreenHelpAction>> result;
        feedSharedResult<std::optional<YarlaScreenHelpAction>>(
            showYarlaHelpPopup(screen, QStringLiteral("My lesson"), QStringLiteral("About."), popupFixture()), result);
        auto *dialog = window->findChild<YarlaPopupDialog *>();
        QVERIFY(dialog);
        // Centred in the window of 1000 by 900: (1000 - 760) / 2 = 120 and (900 - 820) / 2 = 40.
        QCOMPARE(dialog->panel()->geometry(), QRect(120, 40, 760, 820));
        auto *popup = dialog->findChild<YarlaHelpPopup *>();
        QVERIFY(popup);
        QVERIFY(!popup->findChild<SupportChatScreen *>());

        // A click beside the popup leaves it open and does not reach the screen.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(20);
        QVERIFY(!result.isDone());
        QCOMPARE(underClicks, 0);

        if (how == QLatin1String("card")) {
            YarlaGuideCard *card = nullptr;
            for (YarlaGuideCard *candidate : popupCards(popup)) {
                if (candidate->accessibleName() == chosen)
                    card = candidate;
            }
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton);
        } else if (how == QLatin1String("close")) {
            QTest::mouseClick(popup->findChild<QToolButton *>(QStringLiteral("yarla-popup-close")), Qt::LeftButton);
        } else if (how.startsWith(QLatin1String("escape"))) {
            // The second case sends the key to the button below the popup, which must close the
            // popup as well. The cast is needed because the two pointer types have no common type
            // for the conditional operator.
            QWidget *at = how.endsWith(QLatin1String("inside")) ? static_cast<QWidget *>(popup->findChild<QLineEdit *>()) : screen;
            QVERIFY(at);
            QTest::keyClick(at, Qt::Key_Escape);
        } else if (how == QLatin1String("chat")) {
            QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("yarla-chat-tab")), Qt::LeftButton);
            SupportChatScreen *chat = popup->chatScreen();
            // The message is sent only once the conversation exists and the page is idle.
            QTRY_VERIFY(chat->conversation().has_value() && !chat->busy());
            chat->messageField()->setPlainText(QStringLiteral("How does spelling work?"));
            QTest::mouseClick(chat->findChild<QToolButton *>(QStringLiteral("support-send")), Qt::LeftButton);
            QPushButton *show = nullptr;
            // The answer arrives later, so the button is looked up anew on each try; show keeps
            // the last one found for the checks after it.
            QTRY_VERIFY((show = chat->findChild<QPushButton *>(QStringLiteral("support-show-guide"))) != nullptr
                        && show->isVisibleTo(chat));
            QCOMPARE(show->text(), QStringLiteral("Show me · Spelling"));
            QTest::mouseClick(show, Qt::LeftButton);
        } else {
            // Takes the dialog and the popup with it, and the result must still complete, without
            // a guide. From here on screen, dialog and popup point to deleted objects, so the code
            // below asks window first.
            window.reset();
        }
        QTRY_VERIFY(result.isDone());
        if (how != QLatin1String("chat"))
            QCOMPARE(supportRequests(), 0);
        const std::optional<YarlaScreenHelpAction> action = result.get();
        QCOMPARE(action.has_value(), !chosen.isEmpty());
        if (action)
            QCOMPARE(action->title, chosen);
        if (window)
            QTRY_VERIFY(!window->findChild<YarlaPopupDialog *>());
    }

    void smallWindowInsetsThePopup()
    {
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SharedResult<QVariant> result;
        // An empty widget serves as content, since only the size and the result of the dialog are
        // tested here.
        feedSharedResult<QVariant>(showYarlaPopupDialog(&window, [](YarlaPopupDialog *) { return new QWidget; }), result);
        auto *dialog = window.findChild<YarlaPopupDialog *>();
        // Too small for the full panel, so a margin of 12 is kept on each side: 500 - 24 = 476 and
        // 400 - 24 = 376.
        QCOMPARE(dialog->panel()->geometry(), QRect(12, 12, 476, 376));
        window.resize(900, 1000);
        // An open popup follows its window. There is room for 760 by 820 now, centred again: (900
        // - 760) / 2 = 70 and (1000 - 820) / 2 = 90.
        QTRY_COMPARE(dialog->panel()->geometry(), QRect(70, 90, 760, 820));
        // The value given on closing has to reach the caller unchanged.
        dialog->closeWith(QVariant(7));
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.get(), QVariant(7));
    }
};

KESTROVA_WIDGET_TEST_MAIN(YarlaHelpPopupTest)
#include "yarla_help_popup_test.moc"
