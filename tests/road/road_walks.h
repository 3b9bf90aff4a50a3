#pragma once

// The road's steps. Each walk runs in a child process (the program itself, through its own entry)
// and is found by its phase name; each step's parent side runs the phases it needs against the
// shared backends and checks what arrived there and what the keychain holds.
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "local/fake_rewards_service.h"
#include "local/fake_support_service.h"

#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Road {

using ChildWalk = void (*)();

// Registers a child walk under its phase name (a static object per walk).
struct WalkRegistration
{
    WalkRegistration(const char *phase, ChildWalk walk);
};
ChildWalk walkFor(const QByteArray &phase);

// The backends every run of the program talks to: one loopback origin serving the tenant API, the
// node API, the gateway, the rewards service, Firebase's sign-in and Firestore; and the support
// service on an https origin of its own.
struct Backends
{
    FakeRewardsService rewards;
    FakeBackend &backend = rewards.backend();
    FakeFirebase firebase{backend};
    FakeFirestore firestore{backend};
    FakeSupportService support;
    SecureStorage secure;

    std::optional<QString> token(const QString &key);
};

// One run of the program in the shared HOME, walking `phase`; fails the test when the walk failed
// (its output is printed then).
void runProgramPhase(Backends &backends, const char *phase);
// The same against the fake at `origin` (and no support service); another device runs in its own
// `home` with its own `keychain` service (empty: the shared HOME and the test's keychain).
void runProgramPhase(const QUrl &origin, const char *phase, const QString &home = {}, const QString &keychain = {});

// This process is one of the program's runs (started by runProgramPhase), not the test: the road
// test's entry hands it to runProgram, which starts the program and walks its phase.
bool isProgramRun();
int runProgram(int argc, char **argv);

// The centre's sign-in, bootstrap and three learners (road_screen.h's kLearners) on the backends.
void seedCentre(Backends &backends);
// The centre's list gives the learner named by `programme`'s "slug" the programme's fields too (the
// programme the centre set for that learner), and lists `enrolledSince` after the three.
void setLearnerProgramme(Backends &backends, const QJsonObject &programme, const QJsonArray &enrolledSince = {});

// The steps' parent sides (each file of the road gives its own).
void seedPlay(Backends &backends);
void playTheLesson(Backends &backends);
void lessonFinishWhileOffline(Backends &backends);
void lessonHistoryAfterTheLesson(Backends &backends);
void seedReport(Backends &backends);
void assessAndReport(Backends &backends);
void refusedSaveIsQueuedThenSent(Backends &backends);
// The family service's routes answer on the backends from then on, through `family`, which must
// outlive every later run.
void assignArcadePractice(Backends &backends, FakeFamilyService &family);
// As assignArcadePractice: the learner's guidance page for a learner nobody shared.
void readLearningGuidance(Backends &backends, FakeFamilyService &family);
// Help on the signed-in centre dashboard, then the sign-out, and a start on the sign-in screen that
// reopens the device's support chat.
void askZodeOnTheDashboard(Backends &backends);

} // namespace Road

// A road test's entry: the program's own when this process is one of the road's runs, else the
// test's.
#include "test_environment.h"

#include <QApplication>

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
#define KESTROVA_ROAD_TEST_MAIN(TestObject)                                                        \
    static const TestBundleEntry kestrovaRoadEntry##TestObject(                                    \
        __FILE__, [](int argc, char **argv, const char *testName) -> int {                         \
            if (Road::isProgramRun())                                                              \
                return Road::runProgram(argc, argv);                                               \
            KESTROVA_TEST_RUN_BODY(QApplication, TestObject, testName)                             \
        });
#else
#define KESTROVA_ROAD_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (Road::isProgramRun())                                                                  \
            return Road::runProgram(argc, argv);                                                   \
        KESTROVA_TEST_RUN_BODY(QApplication, TestObject, KESTROVA_TEST_NAME)                       \
    }
#endif
