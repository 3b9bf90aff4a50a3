/*
 * Drives a real support chat screen against a fake service, and checks what the screen shows and
 * which requests reach the service. The service lives for the whole run and is put back to its
 * defaults before each test, while the clock, the origin override and the screen are new for each.
 * Time for the screen moves only when a test advances the manual clock, so polls come at known
 * moments; answers still travel through the event loop and are waited for. Screens are torn down
 * before the clock and the override they were built with. Tests find widgets by object name or by
 * caption, and count only visible ones as shown.
 */
#include "app_config_override.h"
#include "copy_table_english.h"
#include "await_task.h"
#include "fake_media.h"
#include "local/fake_support_service.h"
#include "manual_clock.h"
#include "secure_storage_wipe.h"
#include "test_environment.h"

#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_answer_voice.h"
#include "features/help/support/zida_avatar.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Records what the chat asks of its voice; a reading lasts until it is stopped.
class FakeChatVoice final : public SupportChatVoice
{
public:
    // The arguments of one toggle, exactly as the chat passed them, so a test can check which
    // message, voice and language a click chose.
    struct Call
    {
        QString key;
        QString text;
        bool studio;
        QString language;
        std::optional<QString> id;
    };
    // Holds every toggle, also one that ends a reading: it is appended before the key is compared.
    QList<Call> calls;
    // The message being read; empty while there is no reading. Only toggle() and stop() change it.
    std::optional<QString> key;
    int stops = 0;
    // Shared, so a test can take a copy and still look at it after the screen has destroyed the
    // voice.
    std::shared_ptr<bool> disposed = std::make_shared<bool>(false);

    std::optional<QString> speakingKey() const override { return key; }
    std::optional<QString> statusText() const override { return std::nullopt; }
    // The same key again ends the reading; another key takes its place without counting a stop.
    // Reading "1", then "1" again, leaves two calls, one stop and no key. Nothing here suspends,
    // and QCoro tasks start at once, so the key and the signal have changed by the time a click
    // returns.
    QCoro::Task<> toggle(QString k, QString text, bool studio, QString language, std::optional<QString> id) override
    {
        calls.append({k, text, studio, language, id});
        if (key == k) {
            stop();
            co_return;
        }
        key = k;
        Q_EMIT changed();
    }
    // Counts also when nothing is being read. The new-chat test needs that: it starts no reading
    // and still expects the count to grow.
    void stop() override
    {
        ++stops;
        key.reset();
        Q_EMIT changed();
    }
    void dispose() override { *disposed = true; }
};

// A keychain that cannot be read.
class BrokenKeychain final : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("Secure storage read failed: AccessDenied"));
        // Not reached, but the co_return makes this a coroutine: the exception is then kept in the
        // task and thrown where the task is awaited, as with a real failed read, instead of at the
        // call itself.
        co_return std::nullopt;
    }
    // Writing and removing succeed and store nothing; only reading fails.
    QCoro::Task<> write(QString, QString, QString) override { co_return; }
    QCoro::Task<> remove(QString, QString) override { co_return; }
};

// The first widget of that name and type that is not hidden within its window, or null. Null is a
// result tests use, for example for a missing app bar, so a caller that clicks the result must
// know that it is shown. T has to fit the widget: a QToolButton is not found as a QPushButton.
template<typename T = QWidget>
T *named(const QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>(name)) {
        if (widget->isVisibleTo(root->window()))
            return widget;
    }
    return nullptr;
}

// The texts of all visible widgets of that name: labels first, then text edits, each group in the
// order of the widget tree. Bubble texts thus come out in conversation order. An empty list means
// that no such widget is shown; a shown label without text still gives an empty string.
QStringList shownTexts(const QWidget *root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name)) {
        if (label->isVisibleTo(root->window()))
            texts.append(label->text());
    }
    for (const QTextEdit *text : root->findChildren<QTextEdit *>(name)) {
        if (text->isVisibleTo(root->window()))
            texts.append(text->toPlainText());
    }
    return texts;
}

// Captions of the visible suggestion chips, in tree order. An empty list means the chips are gone
// or hidden.
QStringList chipTexts(const QWidget *root)
{
    QStringList texts;
    for (const QPushButton *chip : root->findChildren<QPushButton *>(QStringLiteral("support-chip"))) {
        if (chip->isVisibleTo(root->window()))
            texts.append(chip->text());
    }
    return texts;
}

// What the chat shows that is an English text of a copy table: labels, buttons, tips, the field's
// placeholder and the voice menu.
QStringList englishOf(const QWidget *root)
{
    QStringList shown;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root->window()))
            shown << label->text();
    }
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // The tip counts as shown along with its button, since a tool button may have its words
        // only there.
        if (button->isVisibleTo(root->window()))
            shown << button->text() << button->toolTip();
    }
    // Taken also from a hidden field.
    for (const QPlainTextEdit *field : root->findChildren<QPlainTextEdit *>())
        shown << field->placeholderText();
    // A closed menu is not visible, so its actions are read without asking whether the menu is
    // shown.
    for (const QMenu *menu : root->findChildren<QMenu *>()) {
        for (const QAction *action : menu->actions())
            shown << action->text();
    }
    return englishCopyTexts(shown);
}

// Finds by exact caption, so it depends on the language the screen is in. Null means that the
// button is not offered, which the test of going back to the guide relies on.
QPushButton *buttonWithText(const QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(root->window()))
            return button;
    }
    return nullptr;
}

} // namespace

// Each test builds its own screen, mostly through makeScreen(), waits until it has loaded, acts on
// its widgets and compares the screen with the service's log. Members are destroyed in reverse
// order, so the screen, declared last, goes before the clock it points to.
class SupportChatScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSupportService> m_service;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<ManualClock> m_clock;
    // Not owned: the voice belongs to the screen. Valid only while a screen built by makeScreen()
    // lives, so it is cleared whenever the screen is.
    FakeChatVoice *m_voice = nullptr;
    std::unique_ptr<SupportChatScreen> m_screen;

    FakeBackend &backend() { return m_service->backend(); }

    // Returns a shown screen that has not loaded yet, since no events are processed here; callers
    // wait with loaded(). The screen stays owned by m_screen. The height is that of the whole
    // window, including the app bar when the chat is not embedded.
    SupportChatScreen *makeScreen(bool embedded = false, int height = 700, QList<YarlaScreenHelpAction> actions = {},
                                  SupportChatScreen::ShowGuide onShowGuide = {},
                                  std::function<QCoro::Task<bool>(QWidget *)> confirm = {})
    {
        SupportChatScreen::Seams seams;
        // With the manual clock no poll falls due until a test advances it.
        seams.timers = m_clock.get();
        // The client that is passed in is not used, because the fake voice needs no service. The
        // pointer is kept before ownership goes to the screen.
        seams.voice = [this](std::shared_ptr<SupportChatApi>) -> std::unique_ptr<SupportChatVoice> {
            auto voice = std::make_unique<FakeChatVoice>();
            m_voice = voice.get();
            return voice;
        };
        seams.confirmNewChat = std::move(confirm);
        m_screen = std::make_unique<SupportChatScreen>(embedded, true, std::nullopt, std::move(actions),
                                                       std::move(onShowGuide), nullptr, seams);
        m_screen->resize(600, height);
        m_screen->show();
        return m_screen.get();
    }

    // True once there is a conversation and no request is running. After a send the conversation
    // is still the old one, so tests ask for the new message count as well; otherwise the state
    // from before the answer could pass.
    bool loaded() const { return m_screen->conversation().has_value() && !m_screen->busy(); }

    // Polls are the GET requests for the session. Opening the conversation is a POST to the same
    // path, so a freshly loaded screen has a count of 0.
    int polls() const
    {
        int count = 0;
        for (const FakeRequest &request : m_service->backend().requests()) {
            if (request.method == "GET" && request.path == FakeSupportService::sessionPath)
                ++count;
        }
        return count;
    }

    // Bodies of all posted messages in the order of the log. Repeated attempts count one by one,
    // also those the service dropped, and so do messages sent by a second client in the same test.
    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : m_service->backend().requests()) {
            if (request.method == "POST" && request.path == FakeSupportService::messagesPath)
                bodies.append(request.json().toObject());
        }
        return bodies;
    }

    // Replaces the whole text of the field, without key events.
    void type(const QString &text) { m_screen->messageField()->setPlainText(text); }
    // Needs a visible send button; a disabled one would ignore the click.
    void clickSend() { QTest::mouseClick(named<QToolButton>(m_screen.get(), QStringLiteral("support-send")), Qt::LeftButton); }

private Q_SLOTS:
    // Runs once. The one service serves all tests, so whatever a test changes in it has to be
    // undone in init().
    void initTestCase()
    {
        trustFakeBackendCertificate();
        m_service = std::make_unique<FakeSupportService>();
        ReducedMotion::setForTesting(true);
    }

    void init()
    {
        // Nothing a previous test stored may reach this one, or the chat could start with an
        // earlier conversation instead of the greeting alone.
        wipeSecureStorageService(AppConfig::secureStorageService());
        // Clears the request log and the failing, dropped or held routes of the test before.
        backend().reset();
        // The common starting point: the AI guide answers, nobody is online, there is no studio
        // voice and no case. A test that needs another state sets it itself, before building the
        // screen or before the request that brings the news.
        m_service->setMode(QStringLiteral("AI"));
        m_service->setHumanAvailable(false);
        m_service->setVoiceAvailable(false);
        m_service->setCase(std::nullopt, std::nullopt);
        // Has to be in place before a screen is built, so that its requests go to the fake
        // service. The origin is captured by value.
        m_config = std::make_unique<AppConfigOverride>(
            [origin = m_service->origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
        m_clock = std::make_unique<ManualClock>();
    }

    void cleanup()
    {
        // First of all, because the screen holds a plain pointer to the clock and owns the voice.
        m_screen.reset();
        m_voice = nullptr;
        // Work the screen started may still be finishing. It is waited for while the override is
        // in force, so that it does not run on into the next test.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_config.reset();
        // Undoes the broken keychain of the test that installs one; it has no effect on the
        // others.
        SecureStorage::setDefaultBackendForTesting(nullptr);
    }

    void greetingChipsAndTheirPrompts()
    {
        SupportChatScreen *screen = makeScreen();
        // Read before any event is processed, so the conversation cannot have arrived yet.
        QCOMPARE(screen->header()->findChild<QLabel *>(QStringLiteral("support-availability"))->text(),
                 QStringLiteral("Connecting to support…"));
        QTRY_VERIFY(loaded());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-bubble-text")), QStringList{FakeSupportService::greeting});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-bubble-label")), QStringList{QStringLiteral("Zode · AI guide")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-title")), QStringList{QStringLiteral("Zode · AI guide")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-availability")),
                 QStringList{QStringLiteral("Human support offline — you can leave a message")});
        QCOMPARE(chipTexts(screen), (QStringList{QStringLiteral("Start a lesson"), QStringLiteral("Help with login"),
                                                 QStringLiteral("Help in Afrikaans"), QStringLiteral("Find a report")}));
        // A chip sends a full sentence, not its caption: this one sends an Afrikaans question.
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("Help in Afrikaans")), Qt::LeftButton);
        // The greeting, the question and its answer make three.
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent().first().value(QStringLiteral("action")).toString(), QStringLiteral("chat"));
        QCOMPARE(sent().first().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Help my asseblief in Afrikaans. Hoe begin ek ’n leesles?"));
        // The suggestions are there only until the first message.
        QVERIFY(chipTexts(screen).isEmpty());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-bubble-label")),
                 (QStringList{QStringLiteral("Zode · AI guide"), QStringLiteral("You"), QStringLiteral("Zode · AI guide")}));
    }

    // The limit is 330 pixels, so 329 and 330 are tried on both sides of it, with and without the
    // app bar.
    void compactFollowsTheUsableHeight_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("usable");
        QTest::newRow("standalone 329") << false << 329;
        QTest::newRow("standalone 330") << false << 330;
        QTest::newRow("embedded 329") << true << 329;
        QTest::newRow("embedded 330") << true << 330;
    }

    void compactFollowsTheUsableHeight()
    {
        QFETCH(bool, embedded);
        QFETCH(int, usable);
        // A standalone chat loses the app bar's height, so its window is made taller by that much.
        // Both kinds then have the same usable height, 329 or 330.
        SupportChatScreen *screen = makeScreen(embedded, usable + (embedded ? 0 : SupportChatScreen::kAppBarHeight));
        QTRY_VERIFY(loaded());
        const bool compact = usable < 330;
        QCOMPARE(screen->compact(), compact);
        // Compact: the field keeps to unwrapped lines.
        QCOMPARE(screen->messageField()->lineWrapMode() == QPlainTextEdit::NoWrap, compact);
        // When compact the header scrolls with the messages, inside the list; otherwise it stands
        // outside the list.
        QCOMPARE(screen->messageList()->widget()->isAncestorOf(screen->header()), compact);
        QCOMPARE(!shownTexts(screen, QStringLiteral("support-privacy")).isEmpty(), !compact);
        QCOMPARE(named(screen, QStringLiteral("support-app-bar")) != nullptr, !embedded);
        if (!embedded)
            QCOMPARE(named<QToolButton>(screen, QStringLiteral("support-close"))->toolTip(), QStringLiteral("Close help"));
    }

    // The chat polls only while it is active, the app is in front and no request is running. Each
    // part below advances the clock by one interval and checks whether the count moved; it goes
    // from 0 to 5 over the test.
    void pollsOnlyWhenItMay()
    {
        SupportChatScreen *screen = makeScreen(true, 400);
        QTRY_VERIFY(loaded());
        QCOMPARE(polls(), 0);
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTRY_COMPARE(polls(), 1);

        // Another client of the same device adds to the conversation: the poll shows it.
        SupportChatApi other;
        try {
            awaitTask(other.open());
            // Every send adds the line and an answer, so six sends make 12 messages; with the
            // greeting that is the 13 expected below.
            for (int i = 0; i < 6; ++i)
                awaitTask(other.send(QStringLiteral("Line %1").arg(i), QStringLiteral("chat"), newSupportRequestId()));
        } catch (const AppException &error) {
            QFAIL(qPrintable(error.toString()));
        }
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTRY_VERIFY(screen->conversation()->messages.size() == 13);
        QTRY_COMPARE(polls(), 2);
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTRY_COMPARE(polls(), 3);
        screen->setActive(false);
        // The app coming to the front must not start polling again while the chat itself is
        // inactive.
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        m_clock->advance(SupportChatScreen::kPollInterval);
        // Gives an unwanted poll time to reach the service. Without the wait the count would be
        // right simply because nothing had been sent yet.
        QTest::qWait(50);
        QCOMPARE(polls(), 3);
        // Becoming active polls at once: the count goes from 3 to 4 without the clock moving.
        screen->setActive(true);
        QTRY_COMPARE(polls(), 4);

        screen->didChangeAppLifecycleState(Qt::ApplicationHidden);
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTest::qWait(50);
        QCOMPARE(polls(), 4);
        // Coming back to the front also polls at once.
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        QTRY_COMPARE(polls(), 5);

        // Busy: a send held by the service.
        m_service->holdRoute("POST", FakeSupportService::messagesPath);
        type(QStringLiteral("hello"));
        clickSend();
        QTRY_VERIFY(screen->busy());
        // The send is still held here, so the interval passes while the screen is busy and no poll
        // may go out.
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTest::qWait(50);
        QCOMPARE(polls(), 5);
        // Lets the held send finish, so no request is left open when the screen is torn down.
        backend().releaseHeld();
        QTRY_VERIFY(!screen->busy());
    }

    // The reader's place: polls that bring nothing leave the list as it is; new messages join it
    // without moving the reader, unless the reader was at its end; a reply is shown at the end.
    void keepsTheReadersPlace()
    {
        SupportChatScreen *screen = makeScreen(false, 500);
        QTRY_VERIFY(loaded());
        SupportChatApi other;
        // Sends through a second client, so the screen learns of the messages only by polling. It
        // may throw; callers catch.
        const auto addFromElsewhere = [&other](int count) {
            for (int i = 0; i < count; ++i)
                awaitTask(other.send(QStringLiteral("Another line of the conversation, number %1").arg(i),
                                     QStringLiteral("chat"), newSupportRequestId()));
        };
        try {
            awaitTask(other.open());
            addFromElsewhere(8);
        } catch (const AppException &error) {
            QFAIL(qPrintable(error.toString()));
        }
        m_clock->advance(SupportChatScreen::kPollInterval);
        // Eight sends with their answers are 16 messages, and the greeting makes 17.
        QTRY_COMPARE(screen->conversation()->messages.size(), 17);
        QScrollBar *bar = screen->messageList()->verticalScrollBar();
        // The messages are there before the layout has grown. More than 400 pixels of scrolling
        // puts the middle over 200 pixels from either end, so a jump to the top or the bottom is
        // plain to see.
        QTRY_VERIFY(bar->maximum() > 400);
        // Lets the layout settle, since a later change of the range would spoil the positions
        // compared below.
        QTest::qWait(20);

        const int middle = bar->maximum() / 2;
        bar->setValue(middle);
        // Kept as pointers: compared again after the polls, they show that the same widgets are
        // still there, not new ones with the same text.
        const QList<QTextEdit *> bubbles = screen->findChildren<QTextEdit *>(QStringLiteral("support-bubble-text"));
        for (int poll = 1; poll <= 3; ++poll) {
            const int before = polls();
            m_clock->advance(SupportChatScreen::kPollInterval);
            // The count tells only that the request arrived. The next line waits until the screen
            // has dealt with the answer, and only then is the position worth checking.
            QTRY_COMPARE(polls(), before + 1);
            QTRY_COMPARE(ErrorZone::running(), 0);
            QTest::qWait(20);
            QCOMPARE(bar->value(), middle);
        }
        QCOMPARE(screen->findChildren<QTextEdit *>(QStringLiteral("support-bubble-text")), bubbles);

        // Two messages sent elsewhere reach the list by the next poll, which grows.
        const auto pollTwoMore = [&](int expectedMessages) {
            try {
                // Two sends and their answers: the conversation grows by four, from 17 to 21 and
                // then to 25.
                addFromElsewhere(2);
            } catch (const AppException &error) {
                // QFAIL returns from this lambda only, so the test has to ask for itself, after
                // each call, whether it failed.
                QFAIL(qPrintable(error.toString()));
            }
            // Taken before the poll, so that waiting for a larger maximum means waiting until the
            // new bubbles are laid out.
            const int maximumBefore = bar->maximum();
            m_clock->advance(SupportChatScreen::kPollInterval);
            QTRY_COMPARE(screen->conversation()->messages.size(), expectedMessages);
            QTRY_VERIFY(bar->maximum() > maximumBefore);
            QTest::qWait(20);
        };

        // New messages while reading the middle: the view stays.
        pollTwoMore(21);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bar->value(), middle);

        // At the end, the list follows what arrives.
        bar->setValue(bar->maximum());
        pollTwoMore(25);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bar->value(), bar->maximum());

        // A reply of one's own is shown at its end, also from the top.
        bar->setValue(0);
        type(QStringLiteral("Where is the roster?"));
        clickSend();
        // 25 messages, the question and its answer.
        QTRY_COMPARE(screen->conversation()->messages.size(), 27);
        QTRY_VERIFY(loaded());
        QTest::qWait(20);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // In the help popup the guide button stays where the reader scrolled to.
    void theGuideButtonStaysPut()
    {
        const QList<YarlaScreenHelpAction> actions = {
            YarlaScreenHelpAction{QStringLiteral("Reading lesson"), QStringLiteral("Start the reading part."), QIcon(), {}, {}},
        };
        SupportChatScreen *screen = makeScreen(true, 340, actions, [](const YarlaScreenHelpAction &) {});
        QTRY_VERIFY(loaded());
        for (int i = 0; i < 3; ++i) {
            type(QStringLiteral("Leesles"));
            clickSend();
            // Each round adds a question and an answer: 3, 5 and then 7 messages.
            QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3 + 2 * i);
        }
        QScrollBar *bar = screen->messageList()->verticalScrollBar();
        QTest::qWait(20);
        // There has to be something to scroll, or the button would stay in place whatever the
        // polls did.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QPushButton *show = named<QPushButton>(screen, QStringLiteral("support-show-guide"));
        QVERIFY(show);
        QWidget *viewport = screen->messageList()->viewport();
        // Measured in the viewport, so both a scroll and a change of the layout above the button
        // would show.
        const QPoint shownAt = show->mapTo(viewport, QPoint(0, 0));
        QVERIFY(viewport->rect().contains(QRect(shownAt, show->size())));
        for (int poll = 1; poll <= 3; ++poll) {
            const int before = polls();
            m_clock->advance(SupportChatScreen::kPollInterval);
            QTRY_COMPARE(polls(), before + 1);
            QTRY_COMPARE(ErrorZone::running(), 0);
            QTest::qWait(20);
            // Still the same button: one made anew by a poll could lose a press that had begun on
            // the old one.
            QCOMPARE(named<QPushButton>(screen, QStringLiteral("support-show-guide")), show);
            QCOMPARE(show->mapTo(viewport, QPoint(0, 0)), shownAt);
        }
    }

    // A word wider than its bubble wraps inside the bubble instead of running out of it.
    void aLongWordStaysInItsBubble()
    {
        SupportChatScreen *screen = makeScreen(false, 700);
        QTRY_VERIFY(loaded());
        // No spaces, so there is no word boundary to wrap at.
        const QString word(400, QLatin1Char('w'));
        type(word);
        clickSend();
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        QTest::qWait(20);
        const QList<QTextEdit *> texts = screen->findChildren<QTextEdit *>(QStringLiteral("support-bubble-text"));
        QCOMPARE(texts.size(), 3);
        // The greeting is at 0, the user's own message at 1 and the answer at 2.
        QTextEdit *own = texts.at(1);
        QCOMPARE(own->toPlainText(), word);
        QWidget *bubble = own->parentWidget();
        QVERIFY(bubble->width() <= SupportChatScreen::kMaxBubbleWidth);
        // The text's geometry is in the coordinates of the bubble, its parent, so the two can be
        // compared directly.
        QVERIFY(own->geometry().right() < bubble->width());
        // The bubble's right edge, moved into the viewport's coordinates, must not lie beyond the
        // visible part of the list.
        QVERIFY(bubble->mapTo(screen->messageList()->viewport(), QPoint(bubble->width(), 0)).x()
                <= screen->messageList()->viewport()->width());
        // Wrapped over several lines, every one of them shown.
        const int lines = own->document()->documentLayout()->documentSize().height() / own->fontMetrics().lineSpacing();
        // The document's height divided by the height of a line, rounded down.
        QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
        // The widget is as tall as its text and, by the next check, has nothing left to scroll, so
        // no line is cut off inside the bubble.
        QVERIFY(own->height() >= int(own->document()->size().height()));
        QCOMPARE(own->verticalScrollBar()->maximum(), 0);
    }

    void noPollBeforeTheConversationLoads()
    {
        // Opening the conversation fails, and the screen stays without one.
        m_service->failRoute("POST", FakeSupportService::sessionPath, 500);
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(screen->errorText().has_value() && !screen->busy());
        // A whole interval passes, yet without a conversation there is nothing to poll for.
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTest::qWait(50);
        QCOMPARE(polls(), 0);
        // Only "Retry", the voice menu and the new-chat button do anything.
        QVERIFY(!screen->messageField()->isEnabled());
        QVERIFY(!named<QToolButton>(screen, QStringLiteral("support-send"))->isEnabled());
        QVERIFY(named<QPushButton>(screen, QStringLiteral("support-retry"))->isEnabled());
        QVERIFY(!named(screen, QStringLiteral("support-actions")));
        QCOMPARE(shownTexts(screen, QStringLiteral("support-availability")),
                 QStringList{QStringLiteral("Availability unknown — reconnect to check")});
        // Takes the failure away, so the retry can open the conversation.
        backend().reset();
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("support-retry")), Qt::LeftButton);
        QTRY_VERIFY(loaded());
        QVERIFY(!screen->errorText());
    }

    void keychainFailureShowsTheGeneralSentence()
    {
        // Set before the screen is built, because opening the conversation reads the keychain.
        // cleanup() removes it.
        SecureStorage::setDefaultBackendForTesting(std::make_shared<BrokenKeychain>());
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(screen->errorText().has_value() && !screen->busy());
        // The user sees the chat's own sentence, not the text of the storage exception.
        QCOMPARE(shownTexts(screen, QStringLiteral("support-error")), QStringList{SupportChatScreen::kConnectError});
    }

    void droppedSendKeepsTheMessageForRetry()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        m_service->dropRoute("POST", FakeSupportService::messagesPath);
        // The spaces around the text are trimmed before sending: the body checked below has none.
        type(QStringLiteral("  Where are the reports?  "));
        clickSend();
        QTRY_VERIFY(screen->errorText().has_value() && !screen->busy());
        QCOMPARE(*screen->errorText(), QStringLiteral("Could not reach support. Check your connection and retry."));
        // The field is locked while the message waits, so what the retry sends cannot be edited in
        // between.
        QVERIFY(!screen->messageField()->isEnabled());
        QVERIFY(!named<QToolButton>(screen, QStringLiteral("support-send"))->isEnabled());
        // No poll while a message waits.
        const int before = polls();
        // The screen is no longer busy here; it is the waiting message that holds the poll back.
        m_clock->advance(SupportChatScreen::kPollInterval);
        QTest::qWait(50);
        QCOMPARE(polls(), before);

        // The route works again, and the log is empty, so the single body counted below is the
        // retry's.
        backend().reset();
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("support-retry")), Qt::LeftButton);
        QTRY_VERIFY(loaded() && !screen->errorText());
        const QList<QJsonObject> bodies = sent();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("text")).toString(), QStringLiteral("Where are the reports?"));
        QVERIFY(screen->messageField()->toPlainText().isEmpty());
        QVERIFY(screen->messageField()->isEnabled());
        // Goes through the conversations of every bearer. The comparison is exact, so an answer
        // that quotes the text does not count, and a message stored twice would give 2.
        int stored = 0;
        for (const QString &bearer : m_service->bearers()) {
            for (const FakeSupportService::Message &message : m_service->messages(bearer))
                stored += message.text == QLatin1String("Where are the reports?");
        }
        QCOMPARE(stored, 1);
    }

    void retrySendsTheSameRequestId()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        // The route goes on dropping during the retry too, so both rounds end in an error and
        // every attempt can be compared.
        m_service->dropRoute("POST", FakeSupportService::messagesPath);
        type(QStringLiteral("Hello"));
        clickSend();
        QTRY_VERIFY(screen->errorText().has_value() && !screen->busy());
        // May be more than 1, because the client repeats a failed request itself before the error
        // is shown.
        const int first = int(sent().size());
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("support-retry")), Qt::LeftButton);
        // The error of the first round may still be showing after the click. Waiting for a new
        // request first makes sure the error awaited next belongs to the retry.
        QTRY_VERIFY(sent().size() > first);
        QTRY_VERIFY(screen->errorText().has_value() && !screen->busy());
        // Every attempt, the client's own and the user's retry, carries the one request id.
        const QList<QJsonObject> bodies = sent();
        for (const QJsonObject &body : bodies) {
            QCOMPARE(body.value(QStringLiteral("request_id")), bodies.first().value(QStringLiteral("request_id")));
            QCOMPARE(body.value(QStringLiteral("text")).toString(), QStringLiteral("Hello"));
            QCOMPARE(body.value(QStringLiteral("action")).toString(), QStringLiteral("chat"));
        }
    }

    void reportAProblem()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-message-label")), QStringList{QStringLiteral("Message Zode")});
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("Report a problem")), Qt::LeftButton);
        // Checked right after the click: the report mode is a matter of the screen alone and needs
        // no answer from the service.
        QVERIFY(screen->reportMode());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-message-label")), QStringList{QStringLiteral("Describe the problem")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-report-line")),
                 QStringList{QStringLiteral("What happened? What did you expect?")});
        QCOMPARE(named<QToolButton>(screen, QStringLiteral("support-report-cancel"))->toolTip(),
                 QStringLiteral("Cancel problem report"));
        type(QStringLiteral("The report card is blank."));
        clickSend();
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        // The same field and button send the report; only the action differs from a chat message.
        QCOMPARE(sent().first().value(QStringLiteral("action")).toString(), QStringLiteral("report"));
        // The report mode ends once the report is sent.
        QVERIFY(!screen->reportMode());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-message-label")), QStringList{QStringLiteral("Message Zode")});
        // The reference is made up by the service, so only the status at the end of the line is
        // compared.
        QVERIFY(shownTexts(screen, QStringLiteral("support-case")).first().endsWith(QStringLiteral(" · open")));
    }

    void aPersonAndBackToTheGuide()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        QVERIFY(!buttonWithText(screen, QStringLiteral("Back to AI guide")));
        // The service is switched before the click, and the screen learns of the new mode and of
        // the person online from the answer to its message.
        m_service->setMode(QStringLiteral("HUMAN"));
        m_service->setHumanAvailable(true);
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("Speak to a human")), Qt::LeftButton);
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        QCOMPARE(sent().last().value(QStringLiteral("action")).toString(), QStringLiteral("human"));
        QCOMPARE(sent().last().value(QStringLiteral("text")).toString(), QStringLiteral("I would like to speak to a human."));
        QCOMPARE(shownTexts(screen, QStringLiteral("support-title")), QStringList{QStringLiteral("Human support inbox")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-availability")),
                 QStringList{QStringLiteral("Human support available")});
        QVERIFY(screen->humanOnline());
        QVERIFY(named(screen, QStringLiteral("support-availability-dot"))->property("online").toBool());
        // Again set first, so that the answer to the next message brings the AI mode back and
        // takes the button away.
        m_service->setMode(QStringLiteral("AI"));
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("Back to AI guide")), Qt::LeftButton);
        // Three messages plus the request and its answer.
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 5);
        QCOMPARE(sent().last().value(QStringLiteral("action")).toString(), QStringLiteral("ai"));
        QCOMPARE(sent().last().value(QStringLiteral("text")).toString(), QStringLiteral("Please help me with a Kestrova guide."));
        QVERIFY(!buttonWithText(screen, QStringLiteral("Back to AI guide")));
    }

    // Underscores in a status become spaces; a case without a status reads NEW.
    void caseLine_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("status") << std::optional<QString>(QStringLiteral("waiting_on_staff"))
                                << QStringLiteral("KV-000123 · waiting on staff");
        QTest::newRow("no status") << std::optional<QString>() << QStringLiteral("KV-000123 · NEW");
    }

    void caseLine()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, line);
        // Set before the screen is built, so the case comes with the first load.
        m_service->setCase(QStringLiteral("KV-000123"), status);
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-case")), QStringList{line});
        // The reference can be marked with the mouse, so a user can copy it.
        QVERIFY(screen->header()->findChild<QLabel *>(QStringLiteral("support-case"))->textInteractionFlags()
                & Qt::TextSelectableByMouse);
    }

    void newChat_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("cancel") << false;
        QTest::newRow("start new chat") << true;
    }

    // Stands in for the dialog with a ready answer. A refusal must change nothing; a yes must
    // bring a new conversation, stop the voice and drop the draft.
    void newChat()
    {
        QFETCH(bool, yes);
        int asked = 0;
        SupportChatScreen *screen = makeScreen(false, 700, {}, {}, [&asked, yes](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            // The answer is passed as a parameter because a coroutine copies its parameters into
            // its own frame. A capture would live in the lambda object, which is gone when the
            // expression ends.
            return [](bool answer) -> QCoro::Task<bool> { co_return answer; }(yes);
        });
        QTRY_VERIFY(loaded());
        type(QStringLiteral("draft"));
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("Report a problem")), Qt::LeftButton);
        // One bearer is added for each new conversation, so the count tells whether one was
        // started.
        const qsizetype bearers = m_service->bearers().size();
        const int stops = m_voice->stops;
        QTest::mouseClick(named<QToolButton>(screen, QStringLiteral("support-new-chat")), Qt::LeftButton);
        QCOMPARE(asked, 1);
        if (!yes) {
            // Gives an unwanted restart time to show itself before the state is compared.
            QTest::qWait(50);
            QCOMPARE(screen->messageField()->toPlainText(), QStringLiteral("draft"));
            QCOMPARE(m_service->bearers().size(), bearers);
            QCOMPARE(m_voice->stops, stops);
            return;
        }
        QTRY_VERIFY(loaded() && m_service->bearers().size() == bearers + 1);
        QVERIFY(m_voice->stops > stops);
        QVERIFY(screen->messageField()->toPlainText().isEmpty());
        // Only the draft goes: the report mode chosen before is kept in the new conversation.
        QVERIFY(screen->reportMode());
        // Just the greeting.
        QCOMPARE(screen->conversation()->messages.size(), 1);
    }

    // In Afrikaans every text of the chat is Afrikaans, in each of its states; the chat reads its
    // texts again when its page's language changes.
    void theChatSpeaksItsPagesLanguage()
    {
        // The language choice is stored in a file of this folder, not in the user's preferences.
        // The folder is declared first, so it outlives the preferences that write into it.
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        KestrovaLanguageScope scope(page, nullptr, &preferences);
        scope.resize(600, 700);
        scope.show();
        // Chosen before the chat is built, so even its first texts must be Afrikaans.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        SupportChatScreen::Seams seams;
        seams.timers = m_clock.get();
        seams.voice = [](std::shared_ptr<SupportChatApi>) -> std::unique_ptr<SupportChatVoice> {
            return std::make_unique<FakeChatVoice>();
        };
        // The page is the parent and owns this screen. m_screen stays empty, so loaded() cannot be
        // used here and the waits ask the screen directly.
        auto *screen = new SupportChatScreen(false, true, std::nullopt, {}, {}, page, seams);
        column->addWidget(screen);
        QTRY_VERIFY(screen->conversation().has_value() && !screen->busy());
        QCOMPARE(shownTexts(screen, QStringLiteral("support-app-title")), QStringList{QStringLiteral("Gesels met Zode")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-availability")),
                 QStringList{QStringLiteral("Menslike ondersteuning is vanlyn — jy kan ’n boodskap los")});
        QCOMPARE(englishOf(screen), QStringList());

        // Found by object name, because the captions are translated here.
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("support-report")), Qt::LeftButton);
        QCOMPARE(shownTexts(screen, QStringLiteral("support-message-label")), QStringList{QStringLiteral("Beskryf die probleem")});
        QCOMPARE(englishOf(screen), QStringList());

        m_service->setMode(QStringLiteral("HUMAN"));
        m_service->setHumanAvailable(true);
        QTest::mouseClick(named<QToolButton>(screen, QStringLiteral("support-report-cancel")), Qt::LeftButton);
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("support-human")), Qt::LeftButton);
        QTRY_VERIFY(screen->conversation()->messages.size() == 3 && !screen->busy());
        // The sentence sent for the user is in the page's language too, not just the captions.
        QCOMPARE(sent().last().value(QStringLiteral("text")).toString(), QStringLiteral("Ek wil graag met ’n mens praat."));
        QCOMPARE(shownTexts(screen, QStringLiteral("support-title")), QStringList{QStringLiteral("Inkassie vir menslike ondersteuning")});
        QCOMPARE(englishOf(screen), QStringList());

        // The texts are compared right after this, without a wait: the screen changes them within
        // the call. The state stays, so the title is still that of the human inbox.
        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        QCOMPARE(shownTexts(screen, QStringLiteral("support-app-title")), QStringList{QStringLiteral("Chat with Zode")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-title")), QStringList{QStringLiteral("Human support inbox")});
        QCOMPARE(shownTexts(screen, QStringLiteral("support-bubble-label")),
                 (QStringList{QStringLiteral("Zode · AI guide"), QStringLiteral("You"), QStringLiteral("Zode · AI guide")}));
        QCOMPARE(named<QToolButton>(screen, QStringLiteral("support-send"))->toolTip(), QStringLiteral("Send message"));
        QCOMPARE(named<QPushButton>(screen, QStringLiteral("support-human"))->text(), QStringLiteral("Speak to a human"));
    }

    // Uses the real dialog, which the other tests replace with a ready answer.
    void theNewChatQuestion()
    {
        QWidget parent;
        parent.show();
        SharedResult<bool> answer;
        // Starts the question and returns, leaving the answer to arrive in the shared result; the
        // test has to go on to press the button itself.
        feedSharedResult<bool>(SupportChatScreen::askForNewChat(&parent), answer);
        QDialog *dialog = nullptr;
        // Assigns while it waits: the dialog is either the active modal widget or, failing that,
        // found by name below the parent.
        QTRY_VERIFY((dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) != nullptr
                    || (dialog = parent.findChild<QDialog *>(QStringLiteral("support-new-chat-dialog"))) != nullptr);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("support-new-chat-text"))->text(),
                 QStringLiteral("This device will stop showing this conversation. Keep your case reference. Existing "
                                "support cases are retained."));
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("support-new-chat-cancel")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("support-new-chat-start")), Qt::LeftButton);
        QTRY_VERIFY(answer.isDone());
        QVERIFY(answer.get());
    }

    void readAloud()
    {
        // Set before the screen loads, so the studio voice is on offer from the start.
        m_service->setVoiceAvailable(true);
        SupportChatScreen *screen = makeScreen(true);
        QTRY_VERIFY(loaded());
        QPushButton *read = named<QPushButton>(screen, QStringLiteral("yarla-read-1"));
        QVERIFY(read);
        QCOMPARE(read->text(), QStringLiteral("Read aloud · studio voice"));
        QTest::mouseClick(read, Qt::LeftButton);
        // Compared without waiting, as the fake voice records the call before the click returns.
        QCOMPARE(m_voice->calls.size(), 1);
        QCOMPARE(m_voice->calls.first().key, QStringLiteral("1"));
        QCOMPARE(m_voice->calls.first().text, FakeSupportService::greeting);
        QVERIFY(m_voice->calls.first().studio);
        // No language has been chosen, so the chat leaves it to be detected.
        QCOMPARE(m_voice->calls.first().language, QStringLiteral("auto"));
        // The key numbers the message within the chat, while the id is the service's own. The
        // studio reading gets both.
        QCOMPARE(m_voice->calls.first().id, std::optional<QString>(QStringLiteral("m1")));
        QCOMPARE(named<QPushButton>(screen, QStringLiteral("yarla-read-1"))->text(), QStringLiteral("Stop reading"));
        QVERIFY(screen->header()->avatar()->speaking());
        // An inactive chat falls silent at once: the reading ends and the avatar neither speaks
        // nor moves.
        screen->setActive(false);
        QVERIFY(!m_voice->key);
        QVERIFY(!screen->header()->avatar()->speaking());
        QVERIFY(!screen->header()->avatar()->animated());
        screen->setActive(true);
        QCOMPARE(named<QPushButton>(screen, QStringLiteral("yarla-read-1"))->text(), QStringLiteral("Read aloud · studio voice"));

        // The voice menu: device voice, then Afrikaans; each choice stops the reading first.
        auto *menu = named<QToolButton>(screen, QStringLiteral("support-voice-menu"));
        QCOMPARE(menu->toolTip(), QStringLiteral("Voice language and provider"));
        QStringList items;
        for (QAction *action : menu->menu()->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The separator counts as an action, so Afrikaans is at 2, the studio voice at 4 and the
        // device voice at 5.
        QCOMPARE(items, (QStringList{QStringLiteral("Detect answer language"), QStringLiteral("English"),
                                     QStringLiteral("Afrikaans"), QStringLiteral("-"), QStringLiteral("Zode · studio voice"),
                                     QStringLiteral("Device voice")}));
        const int stops = m_voice->stops;
        // The last entry is the device voice.
        menu->menu()->actions().last()->trigger();
        QVERIFY(screen->deviceVoice());
        // Choosing a voice stops once, even though nothing is being read here.
        QCOMPARE(m_voice->stops, stops + 1);
        QCOMPARE(named<QPushButton>(screen, QStringLiteral("yarla-read-1"))->text(), QStringLiteral("Read aloud · device voice"));
        menu->menu()->actions().at(2)->trigger();
        QCOMPARE(screen->voiceLanguage(), QStringLiteral("af"));
        // Both choices act together: the next reading uses the device and Afrikaans.
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("yarla-read-1")), Qt::LeftButton);
        QVERIFY(!m_voice->calls.last().studio);
        QCOMPARE(m_voice->calls.last().language, QStringLiteral("af"));
    }

    // The chat's own voice: the device speaks the answer, and a failure shows on the status line.
    void readAloudWithTheDeviceVoice_data()
    {
        // An empty status marks the row in which the answer is spoken; the other row names the
        // message that must be shown instead.
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("status");
        QTest::newRow("spoken") << QStringList{QStringLiteral("en-GB")} << QString();
        QTest::newRow("no English voice") << QStringList()
                                          << QStringLiteral("This device has no English voice installed. Choose the studio "
                                                            "voice or read the answer.");
    }

    void readAloudWithTheDeviceVoice()
    {
        QFETCH(QStringList, voices);
        QFETCH(QString, status);
        // Shared with the speech engine, so the test can see what was spoken and whether it was
        // stopped.
        auto desk = std::make_shared<FakeSpeechDesk>();
        desk->voices = voices;
        desk->hangs = true;
        SupportChatScreen::Seams seams;
        seams.timers = m_clock.get();
        // The chat's real answer voice, with the device's speech engine as the faked part. The
        // studio side gets the chat's own client.
        seams.voice = [desk](std::shared_ptr<SupportChatApi> api) {
            return supportChatAnswerVoice(std::make_unique<YarlaAnswerVoice>(
                std::make_unique<YarlaCloudSpeech>(std::move(api)),
                std::make_unique<DeviceYarlaSpeech>(fakeSpeechEngine(desk))));
        };
        // Built by hand, since makeScreen() would install the recording voice. m_voice stays null
        // in this test.
        m_screen = std::make_unique<SupportChatScreen>(false, true, std::nullopt, QList<YarlaScreenHelpAction>{},
                                                       SupportChatScreen::ShowGuide{}, nullptr, seams);
        m_screen->resize(600, 700);
        m_screen->show();
        SupportChatScreen *screen = m_screen.get();
        QTRY_VERIFY(loaded());
        // The service offers no studio voice here, so the reading goes to the device.
        QTest::mouseClick(named<QPushButton>(screen, QStringLiteral("yarla-read-1")), Qt::LeftButton);
        if (status.isEmpty()) {
            // The real voice does its work through the event loop, so the spoken text is waited
            // for.
            QTRY_COMPARE(desk->spoken, QStringList{FakeSupportService::greeting});
            QCOMPARE(named<QPushButton>(screen, QStringLiteral("yarla-read-1"))->text(), QStringLiteral("Stop reading"));
            QVERIFY(screen->header()->avatar()->speaking());
            // Sending the app to the background stops the reading.
            screen->didChangeAppLifecycleState(Qt::ApplicationHidden);
            QTRY_VERIFY(!screen->header()->avatar()->speaking());
            QVERIFY(desk->stops > 0);
        } else {
            QTRY_COMPARE(shownTexts(screen, QStringLiteral("support-voice-status")), QStringList{status});
            QVERIFY(!screen->header()->avatar()->speaking());
        }
    }

    // Relies on init(), which leaves the studio voice switched off at the service.
    void studioVoiceNeedsTheService()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        QCOMPARE(named<QPushButton>(screen, QStringLiteral("yarla-read-1"))->text(), QStringLiteral("Read aloud · device voice"));
        const QList<QAction *> items = named<QToolButton>(screen, QStringLiteral("support-voice-menu"))->menu()->actions();
        // Counting the separator, 4 is the studio voice, which cannot be chosen, and 5 the device
        // voice, which is checked in its place without the user having picked it.
        QVERIFY(!items.at(4)->isEnabled());
        QVERIFY(items.at(5)->isChecked());
    }

    void matchingGuideShowsAndRuns()
    {
        QList<YarlaScreenHelpAction> shown;
        const QList<YarlaScreenHelpAction> actions = {
            YarlaScreenHelpAction{QStringLiteral("Reading lesson"), QStringLiteral("Start the reading part."), QIcon(), {}, {}},
            YarlaScreenHelpAction{QStringLiteral("Roster"), QStringLiteral("The week's learners."), QIcon(), {}, {}},
        };
        // The callback notes the guide it is given, so the test can tell which one the button
        // asked for.
        SupportChatScreen *screen =
            makeScreen(true, 700, actions, [&shown](const YarlaScreenHelpAction &action) { shown.append(action); });
        QTRY_VERIFY(loaded());
        QVERIFY(shownTexts(screen, QStringLiteral("support-guides-heading")).isEmpty());
        // An Afrikaans word that finds a guide with an English title; the roster does not match.
        type(QStringLiteral("Leesles"));
        clickSend();
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        QCOMPARE(shownTexts(screen, QStringLiteral("support-guides-heading")), QStringList{QStringLiteral("MATCHING APP GUIDES")});
        QPushButton *show = named<QPushButton>(screen, QStringLiteral("support-show-guide"));
        QCOMPARE(show->text(), QStringLiteral("Show me · Reading lesson"));
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Reading lesson"));
    }

    void markupStaysText()
    {
        SupportChatScreen *screen = makeScreen();
        QTRY_VERIFY(loaded());
        // Were this read as rich text, toPlainText() would return it without its tags, so getting
        // the same string back shows that it was taken literally.
        const QString hostile = QStringLiteral("<b>x</b> <a href='y'>z</a>");
        type(hostile);
        clickSend();
        QTRY_VERIFY(loaded() && screen->conversation()->messages.size() == 3);
        const QStringList texts = shownTexts(screen, QStringLiteral("support-bubble-text"));
        QCOMPARE(texts.at(1), hostile);
        // The answer repeats the user's text, so what comes from the service must stay plain as
        // well.
        QCOMPARE(texts.at(2), QStringLiteral("You said: ") + hostile);
        // Hidden labels are included. A QLabel by default guesses whether its text is rich, so
        // each one with a text has to be set to plain.
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
    }

    void endingClosesTheClientAndTheVoice()
    {
        makeScreen();
        QTRY_VERIFY(loaded());
        // Copied now, because the voice holding the flag is destroyed together with the screen.
        const std::shared_ptr<bool> disposed = m_voice->disposed;
        m_screen.reset();
        m_voice = nullptr;
        QVERIFY(*disposed);
        // A timer left in the clock would later call into a screen that no longer exists.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }
};



// The test class is declared in this source file, so the output moc makes for its Q_OBJECT has to
// be included at the end, after the class.
KESTROVA_WIDGET_TEST_MAIN(SupportChatScreenTest)
#include "support_chat_screen_test.moc"
