/*
 * Gives the tests a navigator on screen and full control of time and chance, so a flight runs the
 * same way each time. init() has to come before any other call and cleanup() after the last one,
 * as the shared selections are handed pointers to this object's clock and random source. Pages are
 * pushed, clicked and read through helpers that settle pending work first, so a caller sees the
 * outcome at once.
 */
#pragma once

#include "await_task.h"
#include "database_fixture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_mission/rocket_mission_selections.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <memory>

// A navigator over a plain home page, the manual clock and a seeded random source behind the
// rocket mission's shared selections, and the helpers its tests click and read with.
class RocketTestRig
{
public:
    ManualClock clock;
    QRandomGenerator random{20240611};
    std::unique_ptr<Navigator> navigator;

    void init()
    {
        // Seeded again for each test, so the numbers drawn do not depend on which tests ran
        // before.
        random.seed(20240611);
        ReducedMotion::setForTesting(true);
        RocketMissionSelections::resetForTesting(&clock, &random);
        navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; }}},
                                                QStringLiteral("/home"));
        navigator->resize(900, 800);
        navigator->show();
    }

    void cleanup()
    {
        // Pages go before the selections they use are reset, and settling carries out their
        // deferred deletes in between.
        navigator.reset();
        settle();
        RocketMissionSelections::resetForTesting();
        ReducedMotion::setForTesting(std::nullopt);
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
    }

    template<typename Page>
    Page *push(Page *page)
    {
        ErrorZone::launch(navigator->push(page));
        settle();
        return page;
    }

    template<typename Page>
    Page *top() const
    {
        return qobject_cast<Page *>(navigator->topPage());
    }

    // Queued calls and due timers, without moving time.
    void settle()
    {
        // One pass can queue work for the next, such as a timer that deletes a page, so it takes
        // three. Deferred deletes are sent by hand because processEvents() does not deliver them
        // from a test body.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            clock.settle();
            QCoreApplication::processEvents();
        }
    }

    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }

    // A button's text writes a literal ampersand as "&&".
    static QString plain(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

    static QAbstractButton *button(QWidget *root, const QString &text)
    {
        for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>()) {
            if ((plain(candidate->text()) == text || candidate->accessibleName() == text) && candidate->isVisibleTo(root))
                return candidate;
        }
        return nullptr;
    }

    static bool shows(QWidget *root, const QString &text)
    {
        // Matches whole texts only, never a part of one.
        if (button(root, text))
            return true;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    }

    static QString labelNamed(QWidget *root, const QString &name)
    {
        QLabel *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    bool click(QWidget *root, const QString &text)
    {
        QAbstractButton *found = button(root, text);
        // A disabled button counts as a failed click.
        if (!found || !found->isEnabled())
            return false;
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
        return true;
    }
};
