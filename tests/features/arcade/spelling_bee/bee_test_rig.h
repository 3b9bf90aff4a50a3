#pragma once

#include "await_task.h"
#include "fake_media.h"
#include "local/reward_docs.h"
#include "reward_session_rig.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/arcade/spelling_bee/bee_controller.h"
#include "features/arcade/spelling_bee/spelling_bee_screen.h"
#include "platform/routing/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// What the bee's tests stand on: the reward session rig, the fake voices, and a bee page in a real
// navigator with the helpers its tests click and read with.
class BeeTestRig : public RewardSessionRig
{
public:
    std::shared_ptr<FakeSpeechDesk> desk;
    std::shared_ptr<FakeClipDeck> clips;
    std::unique_ptr<Navigator> navigator;
    int walletReads = 0;

    void init()
    {
        config.emplace(fake.origin());
        openSession();
        desk = std::make_shared<FakeSpeechDesk>();
        desk->voices = {QStringLiteral("en-ZA"), QStringLiteral("af-ZA")};
        clips = std::make_shared<FakeClipDeck>();
        walletReads = 0;
    }

    void cleanup()
    {
        navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        closeSession();
        config.reset();
    }

    // `learner`'s reward account (its ids are made for a plain key, so any key will do).
    void storeAccount(const QString &learner)
    {
        RewardSessionRig::storeAccount(
            learner, RewardDocs::centreLearner().withPolicy().set(QStringLiteral("requestedStudentId"), learner).map());
    }

    // Issued words the device voice can speak (no recordings).
    static QVariantList spokenIssuedWords(const QStringList &spellings)
    {
        QVariantList words;
        for (const QString &spelling : spellings) {
            QVariantMap word = RewardDocs::issuedWord(spelling);
            word.remove(QStringLiteral("audio"));
            words.append(word);
        }
        return words;
    }

    SpellingBeeArguments arguments()
    {
        SpellingBeeArguments arguments;
        arguments.voiceParts = BeeVoiceParts{{}, {}, fakeSpeechEngine(desk), fakeClipPlayback(clips)};
        arguments.readWallet = [this](QString) -> QCoro::Task<RevezWallet> {
            ++walletReads;
            co_return RevezWallet();
        };
        return arguments;
    }

    // Pushes the page with the route arguments `route` and waits until it loaded. `framed`: the page
    // sits inside a page of its own, as an arcade stage's frame holds it.
    SpellingBeeScreen *open(SpellingBeeArguments arguments, const QVariant &route, int width = 1000, bool framed = false)
    {
        navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; }}},
                                                QStringLiteral("/home"));
        navigator->resize(width, 900);
        navigator->show();
        // The page plays only while the app is in the foreground.
        navigator->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(navigator.get())); }();
        auto *screen = new SpellingBeeScreen(std::move(arguments));
        QWidget *page = screen;
        if (framed) {
            page = new QWidget;
            (new QVBoxLayout(page))->addWidget(screen);
        }
        ErrorZone::launch(navigator->push(page, RouteSettings{QStringLiteral("/spelling-bee"), route}));
        [&] { QVERIFY(waitFor([screen] { return screen->controller() && !screen->controller()->loading() && !screen->controller()->busy(); })); }();
        settle();
        return screen;
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = 10000) { return detail::spinUntil(condition, ms); }

    // Lets queued rebuilds run.
    static void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    static QString plain(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

    // The visible, enabled button showing `text`, or null.
    static QAbstractButton *button(QWidget *root, const QString &text)
    {
        for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>()) {
            if (plain(candidate->text()) == text && candidate->isVisibleTo(root))
                return candidate;
        }
        return nullptr;
    }

    static bool shows(QWidget *root, const QString &text)
    {
        if (button(root, text))
            return true;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    }

    // Clicks the button once it shows and is enabled.
    static bool click(QWidget *root, const QString &text)
    {
        QAbstractButton *found = nullptr;
        const bool ready = waitFor([&] {
            settle();
            found = button(root, text);
            return found && found->isEnabled();
        }, 5000);
        if (!ready)
            return false;
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
        return true;
    }

    // Types the current word (or `text`) into the answer field and presses Enter.
    static bool spell(SpellingBeeScreen *screen, const QString &text)
    {
        BeeController *game = screen->controller();
        if (!waitFor([game] { return game->canAnswer(); }))
            return false;
        settle();
        QLineEdit *field = screen->answerField();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        return waitFor([game] { return !game->busy() && game->round()->answers.size() > game->round()->index; });
    }
};
