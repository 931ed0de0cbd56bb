/*
 * Asks the virtual camera probe for its answer under temporary config and runtime folders and
 * checks the state number and text that come back. The fixture points both XDG variables at those
 * folders, a test may then write a registration or start a process that holds the lock, and
 * probe() turns the asynchronous callback into a plain value by pumping messages. The remaining
 * test needs no fixture: it switches the translation and compares the blocked camera text in two
 * languages.
 */
#include "ui/live/LivePlatformLinux.h"
#include "ChildProcesses.h"
#include "I18n.h"
#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>

using mrcam::VirtualCameraState;

namespace
{
// A home of its own whose registration the stand-in mirel-camera program fills.
class LiveCameraProbeTest : public ::testing::Test
{
protected:
    // Member order matters: the variables below take their values from these folders, so the
    // folders are built first and, as destruction runs in reverse, outlive them.
    mireltest::ScopedTempFolder config { "mirel-live-config" };
    mireltest::ScopedTempFolder runtime { "mirel-live-runtime" };
    mireltest::ScopedEnvironmentVariable configVariable { "XDG_CONFIG_HOME", config.folder.getFullPathName() };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    const juce::File stub { MIREL_CAMERA_STUB_PATH };

    // The assertions return from this helper alone, so after a failure here the calling test still
    // goes on to its probe.
    void registerStub()
    {
        const auto entry = config.folder.getChildFile ("autostart/mirel-camera.desktop");
        const auto record = config.folder.getChildFile ("Mirel Studio/mirel-camera.json");
        ASSERT_TRUE (entry.getParentDirectory().createDirectory() && record.getParentDirectory().createDirectory());
        ASSERT_TRUE (entry.replaceWithText ("[Desktop Entry]\nType=Application\nName=Mirel Camera\nExec=\"" + stub.getFullPathName()
                                            + "\"\nNoDisplay=true\n"));
        // JSON::toString quotes and escapes both paths, which keeps the record valid whatever
        // characters the folder names contain.
        ASSERT_TRUE (record.replaceWithText ("{\"version\": 1, \"program\": " + juce::JSON::toString (stub.getFullPathName())
                                             + ", \"autostart\": " + juce::JSON::toString (entry.getFullPathName()) + "}"));
    }

    struct Answer
    {
        // The defaults show up as a missing answer: no test here expects state 0.
        bool called = false, onMessageThread = false;
        int state = 0;
        std::string detail;
    };

    // Probes as the live studio does and waits for the answer.
    Answer probe()
    {
        // The callback shares ownership because it may run after the wait below has timed out; a
        // reference to a local would then dangle.
        auto answer = std::make_shared<Answer>();
        mrlive::probeVirtualCameraThread ([answer] (VirtualCameraState state, const std::string& detail) {
            answer->called = true;
            answer->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            answer->state = (int) state;
            answer->detail = detail;
        });
        // EXPECT is used because ASSERT cannot return from a function with a result; after a
        // timeout the default Answer goes back to the test.
        EXPECT_TRUE (mireltest::pumpUntil ([answer] { return answer->called; }, 10000));
        return *answer;
    }
};
} // namespace

TEST_F (LiveCameraProbeTest, EachRegistrationReachesTheCallbackOnTheMessageThread)
{
    auto answer = probe();
    EXPECT_TRUE (answer.onMessageThread);
    EXPECT_EQ (answer.state, 1);
    EXPECT_EQ (answer.detail, "Mirel Camera (PipeWire) not registered");

    registerStub();
    answer = probe();
    EXPECT_TRUE (answer.onMessageThread);
    EXPECT_EQ (answer.state, 12) << "registered, the lock free";
    EXPECT_EQ (answer.detail, "Mirel Camera is registered but not running");

    // A running instance holds the lock.
    const auto said = runtime.folder.getChildFile ("holder.txt");
    // The holder gets the fixture's runtime folder, so it and the probe look for the lock in the
    // same place.
    const int holder = mireltest::spawn (stub, { "--hold-lock" }, { "XDG_RUNTIME_DIR=" + runtime.folder.getFullPathName() }, said);
    ASSERT_GT (holder, 0);
    // Probing before the holder has reported its lock could still find it free and give 12 instead
    // of 3.
    const bool locked = mireltest::pumpUntil ([&] { return said.loadFileAsString().contains ("locked"); }, 10000);
    if (locked)
        answer = probe();
    // The holder is ended before the assertion, since a failing ASSERT leaves the test at once and
    // would leave the process running.
    mireltest::terminate (holder);
    ASSERT_TRUE (locked);
    EXPECT_TRUE (answer.onMessageThread);
    EXPECT_EQ (answer.state, 3);
    EXPECT_EQ (answer.detail, "Mirel Camera (PipeWire) registered: " + stub.getFullPathName().toStdString());
}

TEST_F (LiveCameraProbeTest, AnOwnerGoneBeforeTheAnswerArrivesHearsNothing)
{
    // The live studio's alive token: the owner holds the only strong reference.
    auto token = std::make_shared<bool> (true);
    bool ran = false, laterAnswered = false;
    mrlive::probeVirtualCameraThread ([alive = std::weak_ptr<bool> (token), &ran] (VirtualCameraState, const std::string&) {
        if (alive.lock() != nullptr)
            ran = true;
    });
    // Dropped before any messages are pumped, so the weak pointer has already expired when the
    // callback runs on this thread.
    token.reset();
    // A second probe posted after the first: once it answers, the first has been delivered.
    mrlive::probeVirtualCameraThread ([&laterAnswered] (VirtualCameraState, const std::string&) { laterAnswered = true; });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return laterAnswered; }, 10000));
    EXPECT_FALSE (ran);
}

TEST (LivePlatformLinux, TheBlockedCameraTextNamesTheVideoGroup)
{
    i18n::applyTranslation (true);
    EXPECT_EQ (mrlive::cameraBlockedText(),
               "The camera refused Mirel Studio. Add your user to the video group, then log out and in again.");
    i18n::applyTranslation (false);
    EXPECT_TRUE (mrlive::cameraBlockedText().contains (juce::String::fromUTF8 ("nhóm video")));
    // The translation is shared by the whole process, so English is put back for what runs
    // afterwards.
    i18n::applyTranslation (true);
    // There is no settings page to open: nothing happens, nothing is started.
    mrlive::openCameraPrivacyPage();
}
