#pragma once

#include "platform/assets/device_speech_engine.h"
#include "platform/assets/media_backend.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// How a fake clip goes once started: to its end, into an error, or on until stopped; or it is
// refused when opened.
enum class FakeClipOutcome { plays, fails, hangs, refused };

// What the fake clip players of a test share: the script of every clip and what was played.
struct FakeClipDeck
{
    std::function<FakeClipOutcome(const QUrl &)> outcome = [](const QUrl &) { return FakeClipOutcome::plays; };
    QList<QUrl> opened;
    QList<double> rates;
    int started = 0;
    int stops = 0;
    int disposals = 0;
};

// Clip players that play nothing and go as the deck says, each step after a turn of the event loop.
std::function<std::unique_ptr<MediaClipPlayback>()> fakeClipPlayback(std::shared_ptr<FakeClipDeck> deck);

// What the fake speech engines of a test share: the voices installed and what was said.
struct FakeSpeechDesk
{
    QStringList voices;
    QStringList asked;
    QString language;
    double rate = -1;
    double volume = -1;
    double pitch = -1;
    QStringList spoken;
    int stops = 0;
    // An utterance completes (true), fails (false), or, with `hangs`, runs until stopped.
    bool completes = true;
    bool hangs = false;
};

std::function<std::unique_ptr<DeviceSpeechEngine>()> fakeSpeechEngine(std::shared_ptr<FakeSpeechDesk> desk);
