/*
 * Points the registration check at two temporary folders through XDG_CONFIG_HOME and
 * XDG_RUNTIME_DIR, then compares the state and the detail text it gives with what was put there.
 * The config folder takes the JSON record and the autostart entry, and the runtime folder takes
 * the lock file; a stub program plays the camera, either holding the lock or registering itself.
 * The fixture's helpers write these files, and the tests read the outcome directly or through a
 * callback. Answers to callbacks come by way of the message loop, so those tests must pump it
 * before they look.
 */
#include "camera/linux/VirtualCameraRegistration.h"
#include "AsyncLifetime.h"
#include "ChildProcesses.h"
#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <sys/stat.h>

using namespace mrcam;
using namespace mrcam::lx;

namespace
{
class VirtualCameraRegistrationTest : public ::testing::Test
{
protected:
    // The two folders stand before the two variables because members are initialised in the order
    // of declaration and the variables read the folders' paths.
    mireltest::ScopedTempFolder config { "mirel-camera-config" };
    mireltest::ScopedTempFolder runtime { "mirel-camera-runtime" };
    mireltest::ScopedEnvironmentVariable configVariable { "XDG_CONFIG_HOME", config.folder.getFullPathName() };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };

    const juce::File stub { MIREL_CAMERA_STUB_PATH };
    juce::File record() const { return config.folder.getChildFile ("Mirel Studio/mirel-camera.json"); }
    juce::File entry() const { return config.folder.getChildFile ("autostart/mirel-camera.desktop"); }

    // Writes a well-formed record: JSON::toString puts the quotes round the path and escapes it,
    // so a path with quotes in it still gives valid JSON. The autostart path is that of entry(),
    // whether or not the entry exists.
    void writeRecordFor (const juce::String& program)
    {
        writeRecord ("{\"version\": 1, \"program\": " + juce::JSON::toString (program) + ", \"autostart\": "
                     + juce::JSON::toString (entry().getFullPathName()) + "}");
    }
    // Takes the text as it is, so that a case can write a broken record. A failed ASSERT leaves
    // only this helper; the test that called it runs on with the failure noted.
    void writeRecord (const juce::String& text)
    {
        record().getParentDirectory().createDirectory();
        ASSERT_TRUE (record().replaceWithText (text));
    }
    // The exec text goes in unchanged, so quoting and escaping are up to the caller.
    void writeEntry (const juce::String& exec)
    {
        entry().getParentDirectory().createDirectory();
        ASSERT_TRUE (entry().replaceWithText ("[Desktop Entry]\nType=Application\nName=Mirel Camera\nExec=" + exec
                                              + "\nNoDisplay=true\n"));
    }
    // Adds the quotes but escapes nothing, so a path with a quote, a dollar or a backslash must be
    // escaped before it comes here.
    static juce::String quoted (const juce::String& path) { return "\"" + path + "\""; }

    std::pair<VirtualCameraState, std::string> check()
    {
        std::string detail;
        const auto state = checkVirtualCameraRegistration (&detail);
        return { state, detail };
    }

    // A stand-in instance that holds the lock while it lives.
    struct LockHolder
    {
        explicit LockHolder (const juce::File& stub, const juce::File& runtime)
            : output (runtime.getChildFile ("holder.txt"))
        {
            pid = mireltest::spawn (stub, { "--hold-lock" }, { "XDG_RUNTIME_DIR=" + runtime.getFullPathName() }, output);
        }
        // The pid is -1 until spawn has answered, and only a positive one names a process to end.
        ~LockHolder()
        {
            if (pid > 0)
                mireltest::terminate (pid);
        }
        // The process starts in its own time, so a check made straight after the constructor could
        // run before the lock is held. The word "locked" in its output marks the moment from which
        // a check can count on it.
        bool waitLocked()
        {
            return mireltest::pumpUntil ([this] { return output.loadFileAsString().contains ("locked"); }, 10000);
        }
        juce::File output;
        int pid = -1;
    };

    // What one callback delivered. The thread is noted inside the callback, as it can't be told
    // afterwards.
    struct Answer
    {
        bool called = false;
        bool onMessageThread = false;
        VirtualCameraState state {};
        std::string detail;
    };

    // The callback keeps a reference, so the Answer must live until the callback has run; the
    // tests pump until called is set.
    VirtualCameraDone recordInto (Answer& answer)
    {
        return [&answer] (VirtualCameraState state, const std::string& detail) {
            answer.called = true;
            answer.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            answer.state = state;
            answer.detail = detail;
        };
    }
};
} // namespace

TEST_F (VirtualCameraRegistrationTest, EachRegistrationGivesItsStateAndDetail)
{
    const auto folder = config.folder.getChildFile ("a folder");
    const auto plainFile = config.folder.getChildFile ("not-executable");
    const auto spaced = config.folder.getChildFile ("with space \"and\" $dollar/mirel-camera");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (plainFile.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (spaced.getParentDirectory().createDirectory());
    ASSERT_TRUE (stub.copyFileTo (spaced));
    ::chmod (spaced.getFullPathName().toRawUTF8(), 0755);
    const auto program = stub.getFullPathName();
    const auto recordPath = record().getFullPathName();
    // Escaped in two layers. The first covers the quoted argument, backslashes first so that those
    // added for quotes and dollars aren't doubled too; the second doubles each backslash for the
    // entry's string value. A quote in the path thus becomes \" and then \\" in the file.
    const auto spacedExec = quoted (spaced.getFullPathName().replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("$", "\\$"))
                                .replace ("\\", "\\\\");

    struct Case
    {
        const char* name;
        std::function<void()> make;
        VirtualCameraState state;
        juce::String detail;
        bool holdLock = false;
    };
    // The detail texts are built here, but make runs only when the loop reaches its case. The
    // cases with a faulty record still write a good entry, so the record alone accounts for the
    // result.
    const Case cases[] = {
        { "nothing", [] {}, VirtualCameraState::notInstalled, "Mirel Camera (PipeWire) not registered" },
        { "record alone", [&] { writeRecordFor (program); }, VirtualCameraState::needsRepair,
          "autostart entry missing: " + entry().getFullPathName() },
        { "entry alone", [&] { writeEntry (quoted (program)); }, VirtualCameraState::needsRepair,
          "registration record missing: " + recordPath },
        { "record not JSON", [&] { writeRecord ("{\"program\": "); writeEntry (quoted (program)); },
          VirtualCameraState::needsRepair, "registration record unreadable: " + recordPath },
        { "record not an object", [&] { writeRecord ("[\"" + program + "\"]"); writeEntry (quoted (program)); },
          VirtualCameraState::needsRepair, "registration record unreadable: " + recordPath },
        { "record without a program", [&] { writeRecord ("{\"version\": 1, \"program\": 5}"); writeEntry (quoted (program)); },
          VirtualCameraState::needsRepair, "registration record unreadable: " + recordPath },
        { "record over 64 KiB",
          [&] {
              // Valid JSON with the right program, but 70000 characters of padding take it past
              // 65536 bytes, so its size is the only reason to refuse it.
              writeRecord ("{\"program\": " + juce::JSON::toString (program) + ", \"pad\": \"" + juce::String::repeatedString ("x", 70000)
                           + "\"}");
              writeEntry (quoted (program));
          },
          VirtualCameraState::needsRepair, "registration record unreadable: " + recordPath },
        { "program gone", [&] { writeRecordFor ("/nonexistent/mirel-camera"); writeEntry ("/nonexistent/mirel-camera"); },
          VirtualCameraState::needsRepair, "program missing: /nonexistent/mirel-camera" },
        { "program a folder", [&] { writeRecordFor (folder.getFullPathName()); writeEntry (quoted (folder.getFullPathName())); },
          VirtualCameraState::needsRepair, "program missing: " + folder.getFullPathName() },
        { "program not executable",
          [&] { writeRecordFor (plainFile.getFullPathName()); writeEntry (quoted (plainFile.getFullPathName())); },
          VirtualCameraState::needsRepair, "program missing: " + plainFile.getFullPathName() },
        { "entry names another program", [&] { writeRecordFor (program); writeEntry ("\"/usr/bin/other camera\" --x"); },
          VirtualCameraState::needsRepair, "autostart entry names another program: /usr/bin/other camera" },
        { "registered, not running", [&] { writeRecordFor (program); writeEntry (quoted (program)); },
          VirtualCameraState::cameraServiceOff, "Mirel Camera is registered but not running" },
        { "quoted and escaped path, not running", [&] { writeRecordFor (spaced.getFullPathName()); writeEntry (spacedExec); },
          VirtualCameraState::cameraServiceOff, "Mirel Camera is registered but not running" },
        { "bare path, lock file free",
          [&] {
              writeRecordFor (program);
              writeEntry (program);
              // A lock file that no process has locked: its presence must not count as a running
              // camera.
              runtime.folder.getChildFile ("mirel-camera.lock").replaceWithText ("1\n");
          },
          VirtualCameraState::cameraServiceOff, "Mirel Camera is registered but not running" },
        { "registered and running", [&] { writeRecordFor (program); writeEntry (quoted (program)); },
          VirtualCameraState::ready, "Mirel Camera (PipeWire) registered: " + program, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make();
        // Lives for one turn of the loop, so the process ends before the next case starts.
        std::unique_ptr<LockHolder> holder;
        if (c.holdLock)
        {
            holder = std::make_unique<LockHolder> (stub, runtime.folder);
            ASSERT_TRUE (holder->waitLocked());
        }
        const auto [state, detail] = check();
        // Compared as int so that a failure prints the numbers of the states.
        EXPECT_EQ (int (state), int (c.state));
        EXPECT_EQ (detail, c.detail.toStdString());
        // The detail is optional: with a null pointer the state must come out the same.
        EXPECT_EQ (checkVirtualCameraRegistration (nullptr), c.state);
        // Each case starts from nothing; a record or entry left behind would turn "entry alone" or
        // "record alone" into a complete registration.
        record().deleteFile();
        entry().deleteFile();
        runtime.folder.getChildFile ("mirel-camera.lock").deleteFile();
    }
}

// Undoes both layers of escaping, then takes the first argument. The \s cases show the order: it
// becomes a space before the arguments are split, so "/opt/my\sapps/mirel-camera" stays whole
// within quotes but ends at /opt/my without them. An empty Exec gives an empty program.
TEST (VirtualCameraRegistration, TheEntrysProgramIsItsFirstArgumentUnquoted)
{
    const std::pair<std::string, std::string> cases[] = {
        { "/opt/mirel/mirel-camera", "/opt/mirel/mirel-camera" },
        { "/opt/mirel/mirel-camera --background", "/opt/mirel/mirel-camera" },
        { "\"/opt/my apps/mirel-camera\" %U", "/opt/my apps/mirel-camera" },
        { "\"/opt/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\\\\\e/mirel-camera\"", "/opt/a \"b\" $c `d\\e/mirel-camera" },
        { "\"/opt/my\\sapps/mirel-camera\"", "/opt/my apps/mirel-camera" },
        { "/opt/my\\sapps/mirel-camera", "/opt/my" },
        { "", "" },
    };
    for (const auto& [exec, program] : cases)
        EXPECT_EQ (desktopEntryProgram (exec), program) << exec;
}

TEST_F (VirtualCameraRegistrationTest, TheCheckAnswersOnTheMessageThread)
{
    writeRecordFor (stub.getFullPathName());
    writeEntry (quoted (stub.getFullPathName()));
    Answer answer;
    // Returns without waiting for the result. No process holds the lock here, so the complete
    // registration must come back as cameraServiceOff.
    startRegistrationCheck (recordInto (answer));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return answer.called; }));
    EXPECT_TRUE (answer.onMessageThread);
    EXPECT_EQ (answer.state, VirtualCameraState::cameraServiceOff);
    EXPECT_EQ (answer.detail, "Mirel Camera is registered but not running");
}

TEST_F (VirtualCameraRegistrationTest, AReplyWhoseOwnerIsGoneCallsNothing)
{
    bool called = false, laterCalled = false;
    auto lifetime = AsyncLifetime::create();
    // The callback shares ownership of the lifetime, so it can still ask isAlive() after the owner
    // is gone; it is this question that keeps it from touching the owner.
    startRegistrationCheck ([lifetime, &called] (VirtualCameraState, const std::string&) {
        if (lifetime->isAlive())
            called = true;
    });
    // Marked dead before the message loop is pumped, so the first answer can't have been delivered
    // yet.
    lifetime->markDead();
    // A second check posted after the first: once it answers, the first has been delivered.
    startRegistrationCheck ([&laterCalled] (VirtualCameraState, const std::string&) { laterCalled = true; });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return laterCalled; }));
    EXPECT_FALSE (called);
}

TEST_F (VirtualCameraRegistrationTest, RegisteringRunsTheProgramWithRegisterThenChecks)
{
    const auto arguments = runtime.folder.getChildFile ("arguments.txt");
    mireltest::ScopedEnvironmentVariable argumentsVariable ("MIREL_STUB_ARGUMENTS", arguments.getFullPathName());
    // Nothing is registered beforehand, so the state found after the call is the work of the
    // stub's run.
    ASSERT_EQ (checkVirtualCameraRegistration (nullptr), VirtualCameraState::notInstalled);

    Answer answer;
    registerVirtualCamera (stub, recordInto (answer));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return answer.called; }, 10000));
    EXPECT_TRUE (answer.onMessageThread);
    EXPECT_EQ (arguments.loadFileAsString(), "--register\n");
    // The stub registers itself but runs no instance.
    EXPECT_EQ (answer.state, VirtualCameraState::cameraServiceOff);
    EXPECT_EQ (answer.detail, "Mirel Camera is registered but not running");

    // The stub's registration is still in place, and a check would give cameraServiceOff. A
    // program file that doesn't exist must give notInstalled with its own detail instead.
    Answer missing;
    registerVirtualCamera (config.folder.getChildFile ("mirel-camera"), recordInto (missing));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return missing.called; }));
    EXPECT_EQ (missing.state, VirtualCameraState::notInstalled);
    EXPECT_EQ (missing.detail, "mirel-camera is not installed beside Mirel Studio");
}
