#pragma once

#include "local/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// One row's answer (a type of its own: tests that declare FakeReply as a metatype share bundles).
struct HostileAnswer
{
    FakeReply reply;
};
Q_DECLARE_METATYPE(HostileAnswer)

// The answers a broken proxy, a half-deployed service or a hostile network hands a JSON client
// that expects an object: each must be refused like a lost answer. `valid` is a whole answer of the
// route (the 20 MB row pads it), `wrongTypes` the same with a required member of the wrong kind.
// Adds the rows of a `HostileAnswer hostile` column.
inline void addHostileAnswerRows(const QJsonObject &valid, const QJsonObject &wrongTypes)
{
    QTest::addColumn<HostileAnswer>("hostile");
    QTest::newRow("html page") << HostileAnswer{
        FakeReply::raw("<!doctype html><html><body>Sign in to the Wi-Fi</body></html>", "text/html; charset=utf-8")};
    QTest::newRow("garbage") << HostileAnswer{FakeReply::raw("\x1f\x8b garbage {\"items\":", "application/json")};
    QTest::newRow("empty object") << HostileAnswer{FakeReply::json(QJsonObject())};
    QTest::newRow("list") << HostileAnswer{FakeReply::json(QJsonArray())};
    QTest::newRow("null") << HostileAnswer{FakeReply::raw("null", "application/json")};
    QTest::newRow("wrong types") << HostileAnswer{FakeReply::json(wrongTypes)};
    QByteArray huge = QJsonDocument(valid).toJson(QJsonDocument::Compact);
    huge.insert(1, "\"padding\":\"" + QByteArray(20 * 1024 * 1024, 'x') + "\",");
    QTest::newRow("20 MB") << HostileAnswer{FakeReply::raw(huge, "application/json")};
    QTest::newRow("busy") << HostileAnswer{FakeReply::json(QJsonObject{{"code", "UNAVAILABLE"}, {"message", "Try later."}}, 503)};
}

