// The File menu: its items per build, the recordings folder, the session file saved and loaded
// back through the flow (the file chooser's answer injected), refused files, and the factory reset
// question (its confirmation runs in a child process: the request flag is process-wide).
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "TestEnv.h"
#include "support/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/XServerWithWindowManager.h"
#include "ui/FactoryResetConfirm.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/main/SessionStateFile.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "takes/ui/SavedTakeDialog.h"

#include <gtest/gtest.h>
#include <cmath>
#include <unistd.h>

using Editor = LarimonAudioProcessorEditor;

namespace
{
std::unique_ptr<LarimonAudioProcessor> makeProcessor() { return ProcessorHarness::make(); }

struct Rig
{
    explicit Rig (Editor::Context context = { true, true })
    {
        processor = makeProcessor();
        editor = std::make_unique<Editor> (*processor, context);
        editor->setVisible (true);
        editor->addToDesktop (0);
        editor->sessionHooks().chooseFile = [this] (bool save, const juce::File&, std::function<void (const juce::File&)> done) {
            chooserCalls.add (save ? "save" : "load");
            done (chosen);
        };
    }
    ~Rig()
    {
        editor.reset();
        mireltest::pumpFor (20);
    }

    juce::String stateXml() const { return processor->parameters.copyState().toXmlString(); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    juce::File chosen;
    juce::StringArray chooserCalls;
};

// Every entry of the menu in order: "#" for a section header, "-" for a separator, else "id text".
juce::StringArray entries (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add ("-");
        else if (item.isSectionHeader)
            out.add ("# " + item.text);
        else
            out.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                     + (item.isTicked ? " (ticked)" : ""));
    }
    return out;
}

juce::AlertWindow* shownAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isVisible())
            return alert;
    return nullptr;
}

// The title of the alert shown now (empty for none); closes it.
juce::String takeAlert()
{
    mireltest::pumpFor (20);
    auto* alert = shownAlert();
    if (alert == nullptr)
        return {};
    const auto title = alert->getName();
    alert->exitModalState (0);
    mireltest::pumpUntil ([] { return shownAlert() == nullptr; }, 2000);
    return title;
}

juce::String toastTitle()
{
    auto& s = StudioToast::state();
    const juce::ScopedLock sl (s.lock);
    return s.current.title;
}

juce::File freshFolder (const char* name)
{
    auto f = mireltest::testHome().getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}
} // namespace

TEST (EditorFileMenu, ItemsPerBuild)
{
    i18n::setLanguage (true);
    const juce::StringArray recordings { "# Recordings", "2 Recordings & Preview...", "1 Open WAV Recordings Folder..." };
    juce::StringArray program (recordings);
    program.addArray ({ "-", "# Session", "20 Save current state... [Export every setting to a file]",
                        "21 Load a saved state... [Restore settings from a file]",
                        "22 Reset to default state [Restore factory settings]" });

    EXPECT_EQ (entries (Rig ({ true, true }).editor->buildFileMenu()), program);
    EXPECT_EQ (entries (Rig ({ false, false }).editor->buildFileMenu()), recordings) << "plug-in";

    i18n::setLanguage (false);
    const auto vi = entries (Rig().editor->buildFileMenu());
    EXPECT_EQ (vi[0], "# " + TRANS ("Recordings"));
    EXPECT_EQ (vi[4], "# Phiên làm việc");
    i18n::setLanguage (true);
}

// The session ids do nothing in the plug-in; a dismissed menu (id 0) and a closed window do nothing at all.
TEST (EditorFileMenu, ChoicesThatDoNothing)
{
    Rig plugin ({ false, false });
    const auto before = plugin.stateXml();
    for (int id : { 0, 20, 21, 22, 99 })
        Editor::fileMenuItemChosen (plugin.editor.get(), id);
    mireltest::pumpFor (30);
    EXPECT_TRUE (plugin.chooserCalls.isEmpty());
    EXPECT_FALSE (plugin.editor->getModal().isShowing());
    EXPECT_EQ (plugin.stateXml(), before);

    Editor::fileMenuItemChosen (nullptr, Editor::factoryReset); // the window is gone
}

TEST (EditorFileMenu, RecordingsFolderRevealsTheLastTakeElseOpensTheRoot)
{
    Rig rig;
    juce::File revealed, opened;
    rig.editor->takeFlow().revealTake = [&] (const juce::File& f) { revealed = f; };
    rig.editor->takeFlow().openFolder = [&] (const juce::File& f) { opened = f; };
    const auto root = getRecordingsFolder();
    root.deleteRecursively();

    // No take in this run: the root, created on first use.
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder);
    EXPECT_EQ (opened, root);
    EXPECT_TRUE (root.isDirectory());
    EXPECT_EQ (revealed, juce::File());

    // Right after a take: that take's folder, selected.
    rig.processor->prepareToPlay (48000.0, 480);
    juce::String error;
    ASSERT_TRUE (rig.processor->recorder.start (48000.0, root, error, 1)) << error;
    rig.processor->recorder.stop();
    const auto take = rig.processor->recorder.getLastTake().folder;
    ASSERT_TRUE (take.isDirectory());
    opened = juce::File();
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder);
    EXPECT_EQ (revealed, take);
    EXPECT_EQ (opened, juce::File());

    // The take's folder deleted: the root again.
    take.deleteRecursively();
    revealed = juce::File();
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder);
    EXPECT_EQ (opened, root);
    EXPECT_EQ (revealed, juce::File());
    rig.processor->releaseResources();

    // A root that cannot be made opens nothing and says why: a file stands where its parent would be.
    const auto parent = root.getParentDirectory();
    parent.deleteRecursively();
    ASSERT_TRUE (parent.replaceWithText ("in the way"));
    opened = juce::File();
    i18n::setLanguage (true);
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder);
    parent.deleteFile();
    EXPECT_EQ (opened, juce::File());
    EXPECT_EQ (toastTitle(), "Can't create folder " + root.getFullPathName());
}

// Without a file manager the folder is not opened in silence: a toast says where it is. The
// desktop's opener is a stand-in on the PATH, and the last row is one that opens.
TEST (EditorFileMenu, FoldersThatNoFileManagerShowsAreNamedInAToast)
{
    mireltest::ScopedTempFolder temp ("no-file-manager");
    ASSERT_NE (temp.folder, juce::File());
    const auto bin = temp.folder.getChildFile ("bin");
    const auto log = temp.folder.getChildFile ("opened.txt");
    mireltest::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName());
    i18n::setLanguage (true);
    Rig rig;
    const auto root = getRecordingsFolder();
    ASSERT_TRUE (root.createDirectory());
    const auto take = root.getChildFile ("Take 2026-01-01 10-00-00");
    ASSERT_TRUE (take.createDirectory());

    struct Row
    {
        const char* what;
        std::function<void()> open;
        int exitCode;
    };
    const Row rows[] = {
        { "Open WAV Recordings Folder", [&] { Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder); }, 3 },
        { "the record menu's folder", [&] { rig.editor->handleRecordMenuResult (3); }, 3 },
        { "the saved take's Open the folder", [&] { rig.editor->handleSavedTakeAction (SavedTakeDialog::openFolder, take); }, 3 },
        { "an opener that opens", [&] { Editor::fileMenuItemChosen (rig.editor.get(), Editor::recordingsFolder); }, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        bin.deleteRecursively();
        ASSERT_TRUE (bin.createDirectory());
        const auto opener = bin.getChildFile ("xdg-open");
        // Written whole and then moved into place, so that the log is never seen half written.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$1\" > '" + log.getFullPathName() + ".part'\n/bin/mv '"
                                                 + log.getFullPathName() + ".part' '" + log.getFullPathName() + "'\nexit "
                                                 + juce::String (row.exitCode) + "\n",
                                             false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
        log.deleteFile();
        {
            auto& s = StudioToast::state();
            const juce::ScopedLock sl (s.lock);
            s.current = {};
        }
        row.open();
        // The stand-in creates the file before it writes the line: wait for the whole line.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return log.loadFileAsString().endsWithChar ('\n'); }, 10000));
        EXPECT_EQ (log.loadFileAsString().trim(), root.getFullPathName());
        if (row.exitCode != 0)
        {
            ASSERT_TRUE (mireltest::pumpUntil ([] { return toastTitle().isNotEmpty(); }, 10000));
            EXPECT_EQ (toastTitle(), "Can't open the folder");
            auto& s = StudioToast::state();
            const juce::ScopedLock sl (s.lock);
            EXPECT_EQ (s.current.message, "No file manager was found to show it. It is here: " + root.getFullPathName());
        }
        else
        {
            mireltest::pumpFor (300);
            EXPECT_TRUE (toastTitle().isEmpty()) << toastTitle();
        }
    }
}

// Saved through the flow and loaded back into a fresh processor: every parameter and property returns.
TEST (EditorFileMenu, SessionFileRoundTrip)
{
    const auto folder = freshFolder ("session-roundtrip");
    Rig rig;
    auto& p = *rig.processor;
    // Every parameter away from its default, on a value it can hold.
    for (auto* param : p.getParameters())
    {
        auto v = std::fmod (param->getDefaultValue() + 0.37f, 1.0f);
        if (param->isBoolean())
            v = param->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        else if (const int steps = param->getNumSteps(); param->isDiscrete() && steps > 1)
            v = std::round (v * (float) (steps - 1)) / (float) (steps - 1);
        param->setValueNotifyingHost (v);
    }
    p.parameters.state.setProperty ("edgeBarLabels", false, nullptr);
    p.parameters.state.setProperty ("floatingRecorderOpacity", 0.45, nullptr);

    rig.chosen = folder.getChildFile ("my voice.state");
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::saveState);
    ASSERT_TRUE (rig.chosen.existsAsFile());
    EXPECT_EQ (takeAlert(), "");
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    juce::MemoryBlock written;
    ASSERT_TRUE (rig.chosen.loadFileAsData (written));
    EXPECT_EQ (written, blob) << "the file is the state blob itself";

    Rig fresh;
    fresh.chosen = rig.chosen;
    Editor::fileMenuItemChosen (fresh.editor.get(), Editor::loadState);
    EXPECT_EQ (fresh.chooserCalls, juce::StringArray ("load"));
    // As a host restoring the same blob: the restore's own rules (the transposition, the master
    // gain of older states) apply alike.
    auto& q = *fresh.processor;
    auto host = makeProcessor();
    host->setStateInformation (blob.getData(), (int) blob.getSize());
    int sameAsSaved = 0;
    for (int i = 0; i < p.getParameters().size(); ++i)
    {
        EXPECT_EQ (q.getParameters()[i]->getValue(), host->getParameters()[i]->getValue())
            << p.getParameters()[i]->getName (64);
        if (std::abs (q.getParameters()[i]->getValue() - p.getParameters()[i]->getValue()) < 1.0e-5f)
            ++sameAsSaved;
    }
    EXPECT_EQ (sameAsSaved, p.getParameters().size() - 1) << "all but the transposition, which never survives a restore";
    EXPECT_FALSE ((bool) q.parameters.state.getProperty ("edgeBarLabels", true));
    EXPECT_DOUBLE_EQ ((double) q.parameters.state.getProperty ("floatingRecorderOpacity"), 0.45);
    EXPECT_EQ (takeAlert(), "");

    // A cancelled chooser does nothing. The processor's own analysis tick is stopped first: with
    // "AI Key" on it sets the scale and tuning whenever it runs, which is not the chooser's doing.
    fresh.processor->stopTimer();
    fresh.chosen = juce::File();
    const auto before = fresh.stateXml();
    Editor::fileMenuItemChosen (fresh.editor.get(), Editor::loadState);
    Editor::fileMenuItemChosen (fresh.editor.get(), Editor::saveState);
    EXPECT_EQ (takeAlert(), "");
    EXPECT_EQ (fresh.stateXml(), before);
}

// Files that are not a state of this program leave the state as it was and say so.
TEST (EditorFileMenu, RefusedFilesChangeNothingAndAlert)
{
    i18n::setLanguage (true);
    const auto folder = freshFolder ("session-refused");
    Rig rig;
    juce::MemoryBlock blob;
    rig.processor->getStateInformation (blob);
    rig.processor->getParameters()[0]->setValueNotifyingHost (0.83f);
    const auto before = rig.stateXml();

    juce::MemoryBlock oversize (blob);
    oversize.setSize ((size_t) mainwindow::maxStateFileBytes + 1, true);
    juce::MemoryBlock foreign;
    {
        juce::XmlElement other ("OtherPluginState");
        auto* param = other.createNewChildElement ("PARAM");
        param->setAttribute ("id", "cutoff");
        param->setAttribute ("value", 0.5);
        juce::AudioProcessor::copyXmlToBinary (other, foreign);
    }
    juce::MemoryBlock ourTagForeignParams;
    {
        juce::XmlElement other (rig.processor->parameters.state.getType());
        auto* param = other.createNewChildElement ("PARAM");
        param->setAttribute ("id", "cutoff");
        param->setAttribute ("value", 0.5);
        juce::AudioProcessor::copyXmlToBinary (other, ourTagForeignParams);
    }
    const char text[] = "not a state at all";
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
    } cases[] = {
        { "oversize", oversize },
        { "truncated", juce::MemoryBlock (blob.getData(), blob.getSize() / 2) },
        { "foreign", foreign },
        { "foreign parameters", ourTagForeignParams },
        { "text", juce::MemoryBlock (text, sizeof (text)) },
        { "empty", juce::MemoryBlock() },
    };
    for (auto& c : cases)
    {
        rig.chosen = folder.getChildFile (c.name);
        ASSERT_TRUE (rig.chosen.replaceWithData (c.data.getData(), c.data.getSize()));
        Editor::fileMenuItemChosen (rig.editor.get(), Editor::loadState);
        EXPECT_EQ (takeAlert(), "Error whilst loading") << c.name;
        EXPECT_EQ (rig.stateXml(), before) << c.name;
    }
    rig.chosen = folder.getChildFile ("missing");
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::loadState);
    EXPECT_EQ (takeAlert(), "Error whilst loading") << "missing";
    EXPECT_EQ (rig.stateXml(), before);

    // A file that cannot be written is said so.
    rig.chosen = folder.getChildFile ("no such folder/state");
    rig.chosen.getParentDirectory().deleteRecursively();
    ASSERT_TRUE (rig.chosen.getParentDirectory().replaceWithText ("a file in the folder's place"));
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::saveState);
    EXPECT_EQ (takeAlert(), "Error whilst saving");
}

// The accepted restore's mark for the key detection survives a refused file.
TEST (EditorFileMenu, RefusedBlobKeepsAPendingRestoreMark)
{
    auto p = makeProcessor();
    const auto folder = freshFolder ("session-mark");
    juce::MemoryBlock blob;
    p->getStateInformation (blob);
    const auto good = folder.getChildFile ("good"), bad = folder.getChildFile ("bad");
    ASSERT_TRUE (good.replaceWithData (blob.getData(), blob.getSize()));
    ASSERT_TRUE (bad.replaceWithText ("<nothing/>"));

    p->stateFollow.stateRestored.store (false);
    EXPECT_EQ (mainwindow::loadStateFile (*p, good), mainwindow::StateLoad::loaded);
    EXPECT_TRUE (p->stateFollow.stateRestored.load());
    EXPECT_EQ (mainwindow::loadStateFile (*p, bad), mainwindow::StateLoad::refused);
    EXPECT_TRUE (p->stateFollow.stateRestored.load()) << "the earlier restore's mark stays";
    p->stateFollow.stateRestored.store (false);
    EXPECT_EQ (mainwindow::loadStateFile (*p, bad), mainwindow::StateLoad::refused);
    EXPECT_FALSE (p->stateFollow.stateRestored.load());
    EXPECT_EQ (mainwindow::loadStateFile (*p, folder), mainwindow::StateLoad::unreadable) << "a folder";
}

TEST (EditorFileMenu, FactoryResetQuestionAndCancel)
{
    i18n::setLanguage (true);
    Rig rig;
    bool quit = false;
    rig.editor->sessionHooks().requestQuit = [&] { quit = true; };
    const auto before = rig.stateXml();
    Editor::fileMenuItemChosen (rig.editor.get(), Editor::factoryReset);
    auto& modal = rig.editor->getModal();
    ASSERT_TRUE (modal.isShowing());
    EXPECT_TRUE (modal.isCompact());
    EXPECT_EQ (modal.getTitle(), "Restore factory settings?");
    EXPECT_EQ (modal.getSubtitle(), "Use this when a setting seems stuck and nothing else helps");
    auto* card = dynamic_cast<FactoryResetConfirm*> (modal.getContent());
    ASSERT_NE (card, nullptr);

    card->onCancel();
    mireltest::pumpFor (30);
    EXPECT_FALSE (modal.isShowing());
    EXPECT_FALSE (quit);
    EXPECT_FALSE (factoryResetRequested.load());
    EXPECT_EQ (rig.stateXml(), before);

    Rig plugin ({ false, false });
    plugin.editor->confirmFactoryReset();
    EXPECT_FALSE (plugin.editor->getModal().isShowing());
}

// Run by the next test in a child process of its own: confirms the reset and reports through its
// exit status that the request flag was set and the application was asked to quit, after the card's click.
TEST (EditorFileMenu, ChildConfirmsFactoryReset)
{
    if (juce::SystemStats::getEnvironmentVariable ("MIREL_FACTORY_RESET_CHILD", {}) != "1")
        GTEST_SKIP() << "runs only as the child of ConfirmedFactoryResetQuitsWithTheFlagSet";

    struct QuitRecorder : juce::JUCEApplicationBase
    {
        const juce::String getApplicationName() override { return "quit recorder"; }
        const juce::String getApplicationVersion() override { return "1"; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void initialise (const juce::String&) override {}
        void shutdown() override {}
        void anotherInstanceStarted (const juce::String&) override {}
        void systemRequestedQuit() override { quitWithFlag = factoryResetRequested.load() ? 1 : 2; }
        void suspended() override {}
        void resumed() override {}
        void unhandledException (const std::exception*, const juce::String&, int) override {}
        int quitWithFlag = 0;
    } app;

    Rig rig;
    rig.editor->confirmFactoryReset();
    auto* card = dynamic_cast<FactoryResetConfirm*> (rig.editor->getModal().getContent());
    ASSERT_NE (card, nullptr);
    card->onConfirm();
    ASSERT_FALSE (factoryResetRequested.load()) << "posted: the card's click finishes first";
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return app.quitWithFlag != 0; }, 5000));
    ASSERT_EQ (app.quitWithFlag, 1);
    std::fflush (nullptr);
    // _exit runs no destructors: the private X server and its window manager are stopped first.
    xserver.stop();
    ::_exit (42);
}

TEST (EditorFileMenu, ConfirmedFactoryResetQuitsWithTheFlagSet)
{
    const auto log = mireltest::testHome().getChildFile ("factory-reset-child.txt");
    log.deleteFile();
    const int child = mireltest::spawn (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                                        { "--gtest_filter=EditorFileMenu.ChildConfirmsFactoryReset" },
                                        { "MIREL_FACTORY_RESET_CHILD=1" }, log);
    ASSERT_GT (child, 0);
    int status = -1;
    ASSERT_TRUE (mireltest::waitFor (child, 60000, &status));
    EXPECT_EQ (status, 42) << log.loadFileAsString();
    EXPECT_FALSE (factoryResetRequested.load()) << "this process is untouched";
}
