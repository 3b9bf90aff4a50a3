/*
 * Registers one widget test slot that passes without checking anything.
 */
#include "rocket_test_rig.h"

class RocketMissionScreensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() {}
};

KESTROVA_WIDGET_TEST_MAIN(RocketMissionScreensTest)
#include "rocket_mission_screens_test.moc"
