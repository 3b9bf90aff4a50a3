/*
 * Drives the learning overview widget with hand-made practice rows at a frozen clock, then reads
 * back its labels, cards and ring. A test turns rows into inputs, opens the overview inside a real
 * navigator and clicks through to explore pages, which live in the navigator and not in the
 * overview. Pages open and presses are handled through the event loop, so checks that wait for
 * them poll with the QTRY macros. The later tests cover what ends an open page or stops its
 * practice button: another learner, a refresh, a changed session or a deleted overview.
 */
#include "learning_rows.h"
#include "test_environment.h"

#include "core/clock.h"
#include "features/family/insights/learning_progress_panel.h"
#include "features/family/insights/learning_story_overview.h"
#include "features/family/insights/practice_mix_chart.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTest>

#include <cmath>
#include <ctime>
#include <memory>

class LearningStoryOverviewTest : public QObject
{
    Q_OBJECT

private:
    // The navigator is owned here and holds the overview, which m_overview merely watches: that
    // pointer turns null when the widget dies, as in the test that deletes it directly.
    std::unique_ptr<Navigator> m_navigator;
    QPointer<LearningStoryOverview> m_overview;
    // Rows handed to onPractice, in order of arrival. The lambda in inputsFor() appends to it and
    // open() empties it, so an empty list after a press shows that no practice was started.
    QList<QJsonObject> m_practised;

    // This is local time, so the instant depends on the TZ set in initTestCase(). Row times are
    // counted back from it and the clock is frozen on it, which keeps the 7 and 30 day periods
    // independent of the day of the run.
    static QDateTime now()
    {
        return QDateTime(QDate(2025, 6, 10), QTime(12, 0));
    }

    // Six fixed rounds of `overrides`' game, three at `older` then three at `newer` accuracy.
    static QJsonArray rounds(const QString &prefix, double older, double newer, const QJsonObject &overrides = {},
                             int minutesAgo = 60)
    {
        // Row i lies i minutes after the start. With the default of 60 the rows run from 60 to 55
        // minutes ago, and the last id, such as w5, is the newest. The prefix keeps ids apart when
        // several sets are joined.
        QJsonArray rows;
        for (int i = 0; i < 6; ++i)
            rows.append(learning_rows::practice(prefix + QString::number(i), now().addSecs(60 * (i - minutesAgo)),
                                                i < 3 ? older : newer, overrides));
        return rows;
    }

    // Copies value by value, because appending one QJsonArray to another would nest it as a single
    // element.
    static QJsonArray joined(std::initializer_list<QJsonArray> parts)
    {
        QJsonArray all;
        for (const QJsonArray &part : parts) {
            for (const QJsonValue &value : part)
                all.append(value);
        }
        return all;
    }

    // Not static, because the practice callback captures this to reach m_practised. Tests adjust
    // the returned copy, for example its learnerId or refreshing, before passing it on.
    LearningStoryOverview::Inputs inputsFor(const QJsonArray &items)
    {
        LearningStoryOverview::Inputs inputs;
        inputs.response = learning_rows::answer(items);
        inputs.learnerId = learning_rows::kLearner;
        inputs.title = QStringLiteral("Ana");
        inputs.onPractice = [this](const QJsonObject &row) { m_practised.append(row); };
        return inputs;
    }

    // Assigning m_navigator destroys any previous window before the new overview is built, so the
    // lookups below search just the pages of this call.
    LearningStoryOverview *open(const LearningStoryOverview::Inputs &inputs, int width = 900)
    {
        m_practised.clear();
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_overview = new LearningStoryOverview(inputs);
        m_navigator->replaceAll(m_overview);
        m_navigator->resize(width, 1600);
        m_navigator->show();
        return m_overview;
    }

    // Collects labels at any depth, hidden ones too, since findChildren() ignores visibility. A
    // match shows that the text exists below root, not that it is on screen.
    static QStringList texts(const QWidget *root)
    {
        QStringList all;
        for (const QLabel *label : root->findChildren<QLabel *>())
            all.append(label->text());
        return all;
    }

    // Compares whole label texts: "6 · 75%" has to be a label of its own and would not be found
    // inside a longer sentence.
    static bool shows(const QWidget *root, const QString &text) { return texts(root).contains(text); }

    // Null while no explore page is open, so tests also poll it to see a page open or close.
    QWidget *explorePage() const { return m_navigator->findChild<QWidget *>(QStringLiteral("learning-explore-page")); }

    // The number labels share one object name, so their order in the widget tree tells them apart.
    // The first one is the number of practice rounds.
    QStringList counts() const
    {
        QStringList numbers;
        for (const QLabel *label : m_overview->findChildren<QLabel *>(QStringLiteral("learning-count")))
            numbers.append(label->text());
        return numbers;
    }

    // A card's object name is a fixed prefix followed by details of its group, hence the match by
    // prefix. The result follows the widget tree, and the tests take that as the order of the
    // cards.
    QList<QAbstractButton *> cardsShown() const
    {
        QList<QAbstractButton *> cards;
        for (QAbstractButton *button : m_overview->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("insight-change-")))
                cards.append(button);
        }
        return cards;
    }

    static QString statusOf(const QWidget *card)
    {
        return card->findChild<QLabel *>(QStringLiteral("insight-change-status"))->text();
    }

    // The point at `fraction` of the radius, `degrees` clockwise from the top.
    static QPoint ringPoint(const PracticeMixChart *chart, double fraction, double degrees)
    {
        // In a 230 px square half is 115, so fraction 0.63 at 90° gives x = 115 + 72.45 = 187.45,
        // rounded to 187, and y = 115. The cosine is subtracted because widget y grows downwards,
        // which puts 0° at the top.
        const double half = std::min(chart->width(), chart->height()) / 2.0;
        const double angle = degrees * M_PI / 180;
        const QPointF centre = QRectF(chart->rect()).center();
        return QPointF(centre.x() + std::sin(angle) * half * fraction, centre.y() - std::cos(angle) * half * fraction)
            .toPoint();
    }

    // Null both without a page and on a page that lacks the button, so it can be polled from the
    // moment explore() is called.
    QPushButton *explorePractise() const
    {
        return explorePage() ? explorePage()->findChild<QPushButton *>(QStringLiteral("learning-practise")) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The zone has to be in place before now() is first called: a QDateTime built from a date
        // and a time is local, and tzset() makes the C library take up the new TZ value.
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
        Clock::setNow(now());
    }

    void cleanupTestCase() { Clock::reset(); }

    void cleanup()
    {
        // Destroying the navigator can leave objects queued by deleteLater(). Sending the deferred
        // deletes here removes them at once, instead of in the middle of the next test.
        m_navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void checksAloneMakeNoMix()
    {
        // A check is not counted as a round, so the numbers stay at 0 and no chart is made. The
        // history button is absent because inputsFor() leaves onHistory unset.
        open(inputsFor({learning_rows::check("c1", now().addSecs(-60))}));
        QCOMPARE(counts(), (QStringList{"0", "0", "0"}));
        QVERIFY(!m_overview->findChild<PracticeMixChart *>());
        QVERIFY(shows(m_overview, QStringLiteral("Every learning story starts somewhere.")));
        QVERIFY(shows(m_overview, QStringLiteral("No practice results in this view yet. Try another period or explore the game history.")));
        QVERIFY(shows(m_overview, QStringLiteral("A few comparable rounds will help show changes. There is no score to guess.")));
        QVERIFY(!m_overview->findChild<QPushButton *>(QStringLiteral("learning-history")));
    }

    void legendAndCounts()
    {
        const QJsonObject radar{{"gameId", "space_radar"}, {"contentVersion", "space_radar-v1"}};
        const QJsonObject moon{{"gameId", "moon_maze"}};
        bool historyOpened = false;
        // Six rounds of one game and one each of two others make 8 rounds in 3 games, each game in
        // a legend row of its own. The shares are 6/8 = 75% and 1/8 = 12.5%.
        QJsonArray items = rounds("w", 0.5, 0.5);
        items.append(learning_rows::practice("r0", now().addSecs(-200 * 60), 0.5, radar));
        items.append(learning_rows::practice("m0", now().addSecs(-300 * 60), 0.5, moon));
        LearningStoryOverview::Inputs inputs = inputsFor(items);
        inputs.onHistory = [&historyOpened] { historyOpened = true; };
        open(inputs);
        QCOMPARE(counts(), (QStringList{"8", "1", "3"}));
        auto *chart = m_overview->findChild<PracticeMixChart *>();
        QCOMPARE(chart->accessibleName(), QStringLiteral("8 Practice rounds"));
        auto *language = m_overview->findChild<QAbstractButton *>(QStringLiteral("insight-skill-language"));
        QVERIFY(language);
        QCOMPARE(language->accessibleName(), QStringLiteral("Reading & Language: 6 rounds. Explore results."));
        QVERIFY(shows(language, QStringLiteral("6 · 75%")));
        auto *other = m_overview->findChild<QAbstractButton *>(QStringLiteral("insight-skill-other"));
        QVERIFY(shows(other, QStringLiteral("Other recorded practice")));
        // 1 of 8 is 12.5 %: halves round away from zero.
        QVERIFY(shows(other, QStringLiteral("1 · 13%")));
        QVERIFY(m_overview->findChild<QAbstractButton *>(QStringLiteral("insight-skill-attention")));

        QTest::mouseClick(m_overview->findChild<QPushButton *>(QStringLiteral("learning-history")), Qt::LeftButton);
        QVERIFY(historyOpened);

        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_VERIFY(explorePage());
        QVERIFY(shows(explorePage(), QStringLiteral("Explore your learning story")));
        // The page is narrowed to the tapped row. Of the 8 rounds just the moon_maze one is left,
        // and its group is headed by the raw game id.
        const QList<QWidget *> groups = explorePage()->findChildren<QWidget *>(QStringLiteral("learning-group"));
        QCOMPARE(groups.size(), 1);
        QVERIFY(shows(groups.constFirst(), QStringLiteral("moon_maze")));
    }

    void changeCards_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("firstPoints");
        const QJsonObject radar{{"gameId", "space_radar"}, {"contentVersion", "space_radar-v1"}};
        // The radar rounds start 120 minutes ago and the word rounds 60, so a newest-first order
        // would put the word card on top. Radar comes first because the size of the change
        // decides, whatever its sign: 0.04 against 0.02.
        QTest::newRow("-0.04 before +0.02")
            << joined({rounds("w", 0.5, 0.52), rounds("r", 0.5, 0.46, radar, 120)})
            << QStringList{"Recent accuracy is lower", "Recent accuracy is higher"}
            << "-4 percentage points across matching rounds";
        // A rise of 0.004 is 0.4 points and is shown as +0, yet the status still says higher: the
        // direction comes from the unrounded difference.
        QTest::newRow("+0.004") << rounds("w", 0.5, 0.504) << QStringList{"Recent accuracy is higher"}
                                << "+0 percentage points across matching rounds";
    }

    void changeCards()
    {
        QFETCH(QJsonArray, items);
        QFETCH(QStringList, statuses);
        QFETCH(QString, firstPoints);
        open(inputsFor(items));
        const QList<QAbstractButton *> cards = cardsShown();
        // Comparing the statuses as one list checks the number of cards and their order together.
        QStringList shown;
        for (const QAbstractButton *card : cards)
            shown.append(statusOf(card));
        QCOMPARE(shown, statuses);
        QCOMPARE(cards.constFirst()->findChild<QLabel *>(QStringLiteral("insight-change-points"))->text(), firstPoints);
    }

    void trendlessGroupsShowTheTwoNewest()
    {
        // One round per difficulty is too little for a trend. Two cards are shown, newest first: c
        // at level 4 from 100 seconds ago, then b at level 3 from 200 seconds ago. Round a, the
        // oldest, gets no card.
        const QJsonArray items{learning_rows::practice("a", now().addSecs(-300)),
                               learning_rows::practice("b", now().addSecs(-200), 0.8, {{"difficulty", 3}}),
                               learning_rows::practice("c", now().addSecs(-100), 0.8, {{"difficulty", 4}})};
        open(inputsFor(items));
        const QList<QAbstractButton *> cards = cardsShown();
        QCOMPARE(cards.size(), 2);
        for (const QAbstractButton *card : cards)
            QCOMPARE(statusOf(card), QStringLiteral("Building a clearer picture"));
        QVERIFY(cards.at(0)->objectName().contains(QStringLiteral(",4,")));
        QVERIFY(cards.at(1)->objectName().contains(QStringLiteral(",3,")));
        QVERIFY(shows(cards.at(0), QStringLiteral("Level 4 · English · 1 rounds")));

        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        QTRY_VERIFY(explorePage());
        QVERIFY(shows(explorePage(), QStringLiteral("Reading & Language")));
        QVERIFY(shows(explorePage(), QStringLiteral("What these games practise")));
        QVERIFY(shows(explorePage(), QStringLiteral("Ana")));
        // The panel takes over what the card stood for: its game, that game's section and the
        // overview's period of 30 days.
        auto *panel = explorePage()->findChild<LearningProgressPanel *>();
        QCOMPARE(panel->inputs().gameId, QStringLiteral("word_rocket"));
        QCOMPARE(panel->section(), DevelopmentalSection::language);
        QVERIFY(panel->inputs().compact);
        QVERIFY(!panel->inputs().otherOnly);
        QCOMPARE(panel->days(), 30);
    }

    void ringTaps()
    {
        const QJsonObject radar{{"gameId", "space_radar"}, {"contentVersion", "space_radar-v1"}};
        QList<PracticeSlice> tapped;
        // Three quarters language, one quarter attention.
        PracticeMixChart chart({{DevelopmentalSection::language, 3, PracticeSlice::colourOf(DevelopmentalSection::language)},
                                {DevelopmentalSection::attention, 1, PracticeSlice::colourOf(DevelopmentalSection::attention)}},
                               [&tapped](const PracticeSlice &slice) { tapped.append(slice); }, QStringLiteral("Practice rounds"));
        chart.resize(230, 230);
        chart.show();
        // The list is cleared first, so a click that hits nothing reads as nullopt and not as the
        // previous slice. A section is itself optional, but both slices here have one, so nullopt
        // can mean nothing but a miss.
        const auto tap = [&](double fraction, double degrees) {
            tapped.clear();
            QTest::mouseClick(&chart, Qt::LeftButton, {}, ringPoint(&chart, fraction, degrees));
            return tapped.isEmpty() ? std::optional<DevelopmentalSection>() : tapped.constFirst().section;
        };
        QCOMPARE(tap(0, 0), std::nullopt);
        // With the radius of 115, the click at 0.61 lands 70 px from the centre and the one at
        // 0.63 lands at 72 px. The edge of the hole lies between them, and the hole itself opens
        // nothing.
        QCOMPARE(tap(0.61, 90), std::nullopt);
        QCOMPARE(tap(0.63, 90), DevelopmentalSection::language);
        QCOMPARE(tap(0.9, 1), DevelopmentalSection::language);
        QCOMPARE(tap(0.9, 260), DevelopmentalSection::language);
        QCOMPARE(tap(0.9, 300), DevelopmentalSection::attention);
        // The gaps (1° at each end here) belong to their slices: the first ends at 270°.
        const auto at = [&](double degrees) {
            // Asks sliceAt() directly with a fractional point 100 px from the centre. A click has
            // whole pixels, and half a degree at this radius is about 0.87 px, so rounding could
            // carry it across a border.
            const double angle = degrees * M_PI / 180;
            const QPointF point(115 + std::sin(angle) * 100, 115 - std::cos(angle) * 100);
            const std::optional<PracticeSlice> slice = chart.sliceAt(point);
            return slice ? slice->section : std::nullopt;
        };
        QCOMPARE(at(269.5), DevelopmentalSection::language);
        QCOMPARE(at(270.5), DevelopmentalSection::attention);
        QCOMPARE(at(359.5), DevelopmentalSection::attention);
        QCOMPARE(at(0.5), DevelopmentalSection::language);
        // 1.05 times the radius of 115 is 120.75, just beyond the ring.
        QCOMPARE(tap(1.05, 90), std::nullopt);

        // Emptying the slices must reach both the accessible name and the hit test: the point
        // tapped next lay on the language slice before.
        chart.setSlices({});
        QCOMPARE(chart.accessibleName(), QStringLiteral("0 Practice rounds"));
        QCOMPARE(tap(0.9, 90), std::nullopt);
    }

    void ringTapOpensTheSection()
    {
        open(inputsFor(rounds("w", 0.5, 0.6)));
        auto *chart = m_overview->findChild<PracticeMixChart *>();
        QVERIFY(chart);
        // The rounds belong to one section, so its slice fills the ring and even a click at the
        // very top, where the slices begin, hits it.
        QTest::mouseClick(chart, Qt::LeftButton, {}, ringPoint(chart, 0.85, 0));
        QTRY_VERIFY(explorePage());
        QCOMPARE(explorePage()->findChild<LearningProgressPanel *>()->section(), DevelopmentalSection::language);
        // Back returns to the overview.
        QTest::mouseClick(explorePage()->findChild<ZoriShell *>()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!explorePage());
        QVERIFY(m_overview->isVisible());
    }

    void periodRoundTrip()
    {
        // The second set starts 60 * 24 * 10 minutes, or 10 days, ago: inside the 30-day period
        // and outside the 7-day one. Its difficulty makes it another group of the same game, so
        // the numbers go from 12, 2, 1 to 6, 1, 1 and back.
        open(inputsFor(joined({rounds("w", 0.5, 0.6), rounds("old", 0.5, 0.5, {{"difficulty", 3}}, 60 * 24 * 10)})));
        QCOMPARE(m_overview->days(), 30);
        const QStringList before = counts();
        QCOMPARE(before, (QStringList{"12", "2", "1"}));
        QTest::mouseClick(m_overview->findChild<QPushButton *>(QStringLiteral("period-7")), Qt::LeftButton);
        QTRY_COMPARE(m_overview->days(), 7);
        QCOMPARE(counts(), (QStringList{"6", "1", "1"}));
        QTest::mouseClick(m_overview->findChild<QPushButton *>(QStringLiteral("period-30")), Qt::LeftButton);
        QTRY_COMPARE(m_overview->days(), 30);
        QCOMPARE(counts(), before);
    }

    void anotherChildResetsAndInvalidates()
    {
        LearningStoryOverview::Inputs inputs = inputsFor(rounds("w", 0.5, 0.6));
        open(inputs);
        QTest::mouseClick(m_overview->findChild<QPushButton *>(QStringLiteral("period-7")), Qt::LeftButton);
        QTRY_COMPARE(m_overview->days(), 7);
        m_overview->explore(DevelopmentalSection::language);
        QTRY_VERIFY(explorePage());
        // An explore page starts with the period chosen in the overview, here 7 and not the
        // initial 30.
        QCOMPARE(explorePage()->findChild<LearningProgressPanel *>()->days(), 7);
        QCOMPARE(m_overview->openPages().size(), 1);

        // A new learner id is enough to end the old state, although the response is the same. The
        // period returns to 30, and the open page stays in the navigator but shows a notice in
        // place of its panel.
        inputs.learnerId = QStringLiteral("learner-2");
        m_overview->setInputs(inputs);
        QCOMPARE(m_overview->days(), 30);
        QVERIFY(!m_overview->openPages().constFirst()->valid());
        QVERIFY(shows(explorePage(), QStringLiteral("Choose the current child to explore their progress.")));
        QVERIFY(shows(explorePage(), QStringLiteral("Progress")));
        QVERIFY(!explorePage()->findChild<LearningProgressPanel *>());
    }

    void staleExplorePageNeverPractises()
    {
        LearningStoryOverview::Inputs inputs = inputsFor(rounds("w", 0.5, 0.6));
        open(inputs);
        m_overview->explore(DevelopmentalSection::language);
        QTRY_VERIFY(explorePractise());
        // The press is handled after its click; by then a refresh has begun.
        QTest::mouseClick(explorePractise(), Qt::LeftButton);
        // Nothing may run the event loop between the click and setInputs(). A QTRY check in this
        // place would deliver the queued press while the page was still valid, and the test would
        // no longer cover the stale case.
        inputs.refreshing = true;
        m_overview->setInputs(inputs);
        QVERIFY(shows(explorePage(), QStringLiteral("Choose the current child to explore their progress.")));
        QVERIFY(!explorePractise());
        // The press was queued behind its click.
        QCoreApplication::processEvents();
        QVERIFY(m_practised.isEmpty());
        QVERIFY(explorePage());
    }

    void practiceFromACurrentPage()
    {
        open(inputsFor(rounds("w", 0.5, 0.6)));
        m_overview->explore(DevelopmentalSection::language, QStringLiteral("word_rocket"));
        QTRY_VERIFY(explorePractise());
        QTest::mouseClick(explorePractise(), Qt::LeftButton);
        QTRY_COMPARE(m_practised.size(), 1);
        // The newest of the six rounds, w5, is the one passed on. After handing it over the page
        // closes itself and leaves openPages(), whereas the refused press in the test above keeps
        // its page open.
        QCOMPARE(m_practised.constFirst().value("id").toString(), QStringLiteral("w5"));
        QTRY_VERIFY(!explorePage());
        QVERIFY(m_overview->openPages().isEmpty());
    }

    void aChangedSessionStopsPractice()
    {
        open(inputsFor(rounds("w", 0.5, 0.6)));
        m_overview->explore(DevelopmentalSection::language);
        QTRY_VERIFY(explorePractise());
        // The button is fetched while the session is current, and the session changes before the
        // click. Learner and response stay the same, so the empty list comes down to the session
        // change.
        QPushButton *practise = explorePractise();
        SessionScopeChanges::sessionChanged(true);
        QTest::mouseClick(practise, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(m_practised.isEmpty());
    }

    void closingTheOverviewInvalidatesItsPages()
    {
        open(inputsFor(rounds("w", 0.5, 0.6)));
        m_overview->explore(std::nullopt);
        QTRY_VERIFY(explorePage());
        // Watched through a QPointer because the flag must outlive the overview: the check below
        // wants it still alive but no longer valid, with the page left open on its notice.
        QPointer<LearningExploreFlag> flag = m_overview->openPages().constFirst();
        delete m_overview;
        QTRY_VERIFY(flag && !flag->valid());
        QVERIFY(shows(explorePage(), QStringLiteral("Choose the current child to explore their progress.")));
    }

    void explorePagesFollowTheLanguage()
    {
        open(inputsFor(rounds("w", 0.5, 0.6)));
        KestrovaLanguageScope scope(m_navigator.get());
        // Declared after scope, so it runs before scope is destroyed. A QWidget deletes its
        // children, and m_navigator also owns the navigator, so the navigator has to leave the
        // scope first or it would be deleted twice.
        const auto release = qScopeGuard([&] { m_navigator->setParent(nullptr); });
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("af"));
        scope.resize(900, 1600);
        scope.show();
        QTRY_VERIFY(shows(m_overview, QStringLiteral("Klein treetjies. ’n Groter prentjie.")));
        // The page is opened after the switch to "af" and sits in the navigator, beside the
        // overview and inside the same language scope, from which it has to take its texts.
        m_overview->explore(DevelopmentalSection::language);
        QTRY_VERIFY(explorePage() && shows(explorePage(), QStringLiteral("Wat hierdie speletjies oefen")));
        QVERIFY(shows(explorePage(), QStringLiteral("Lees en taal")));
        // The panel inside takes the language when it is first shown.
        QTRY_VERIFY(shows(explorePage(), QStringLiteral("’n Nuttige volgende stap")));
    }

    void childWording()
    {
        // Without rows the overview also shows its empty-state text, so the child's headings and
        // that text can be checked in one opening.
        LearningStoryOverview::Inputs inputs = inputsFor({});
        inputs.childWording = true;
        open(inputs);
        QVERIFY(shows(m_overview, QStringLiteral("Your learning galaxy")));
        QVERIFY(shows(m_overview, QStringLiteral("Your practice galaxy")));
        QVERIFY(shows(m_overview, QStringLiteral("Your galaxy is ready to explore.")));
        QVERIFY(shows(m_overview, QStringLiteral("Look what you’ve been practising")));
        QVERIFY(shows(m_overview, QStringLiteral("Each slice counts your practice rounds. It is not a school mark.")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below,
// after the full class definition.
KESTROVA_WIDGET_TEST_MAIN(LearningStoryOverviewTest)
#include "learning_story_overview_test.moc"
