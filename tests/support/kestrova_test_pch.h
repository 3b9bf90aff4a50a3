// Outside headers (Qt, QtTest, QCoro, the standard library) that nearly every test unit reads,
// compiled once into the precompiled header that every test target shares. Nothing of the
// project's own belongs here: the header must mean the same for every test folder and checkout.
#pragma once

// QtTest chooses the form of its folder-taking macros (QFINDTESTDATA) by whether these are
// defined; each test target defines them for its own folders on its command line, which a shared
// header cannot carry. Placeholders select that form here and are removed again, so the macros
// expand to each target's own folders.
#define QT_TESTCASE_BUILDDIR ""
#define QT_TESTCASE_SOURCEDIR ""

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#undef QT_TESTCASE_BUILDDIR
#undef QT_TESTCASE_SOURCEDIR
