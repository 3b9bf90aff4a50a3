#include "test_environment.h"

#include <QTest>

class Placeholder : public QObject
{
    Q_OBJECT
};

KESTROVA_GUILESS_TEST_MAIN(Placeholder)
#include "method_channel_test.moc"
