// The stores of the quick controls, the edge bar and the session, the update and support
// replies and the camera library's catalogue, through their own readers. The first byte picks the entry, the rest is the file or the
// reply. Checks: nothing crashes or hangs; what a store took in it writes so that it reads back.
#include "PluginProcessor.h"
#include "camera/CameraLibrary.h"
#include "quick/EdgeBarSettings.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBar.h"
#include "platform/Files.h"
#include "platform/XmlReader.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/SupportUpload.h"
#include "services/UpdateManager.h"
#include "ui/main/SessionStateFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// Defined inside JUCE but not in its public headers, so it is declared by hand. The namespace and
// the parameter must match JUCE's definition or the link fails.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// The order is part of the seed format: the first byte modulo entryCount picks the entry, so with
// seven entries a byte of 9 gives 2, sessionFile. Adding or moving an entry changes what existing
// seeds reach.
enum Entry
{
    quickControls,
    edgeBarSettings,
    sessionFile,
    updateReply,
    updateState,
    supportAnswer,
    cameraCatalog,
    entryCount
};

// Made once in LLVMFuzzerInitialize and shared by all inputs, so what one input leaves in its
// state is there for the next unless the entry clears it.
LarimonAudioProcessor* processor = nullptr;
UpdateManager* updates = nullptr;
juce::File home;

void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "stores and replies fuzz: %s\n", what);
        std::abort();
    }
}

// Runs the messages posted so far, and those they post in turn, until the queue is empty. Passing
// true makes the call return instead of waiting for a message. Without this, callbacks caused by
// one input would run during a later one.
void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A pad sound that is there but no plain file (a FIFO, a device) is the pad pool's own case.
bool padsAreFilesOrMissing (const juce::File& file)
{
    // A file that does not parse names no pads, so it still goes on to the load.
    const auto root = mirel::platform::readXml (file).element;
    if (root == nullptr)
        return true;
    for (auto* pad : root->getChildIterator())
    {
        const auto source = pad->getStringAttribute ("source");
        struct stat info {};
        // Only absolute paths are looked up. A failed stat, as for a missing file, counts as fine;
        // only something that exists and is not a regular file makes the input be skipped.
        if (juce::File::isAbsolutePath (source) && ::stat (source.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
            return false;
    }
    return true;
}

// The first load may drop or correct parts of the input, so the input itself is not compared. What
// the first save writes must then survive another load and save unchanged.
void fuzzQuickControls (const juce::MemoryBlock& bytes)
{
    auto& quick = *processor->quickActions;
    const auto file = QuickActions::quickControlsFile();
    file.getParentDirectory().createDirectory();
    // Clears files set aside during earlier inputs, so they do not pile up over a long run.
    for (const auto& aside : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.broken-*"))
        aside.deleteFile();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    if (! padsAreFilesOrMissing (file))
        return;
    // The queue is drained before each save, so changes that a load makes through messages are in
    // the file that gets compared.
    quick.load();
    pump();
    quick.save();
    const auto saved = file.loadFileAsString();
    quick.load();
    pump();
    quick.save();
    check (file.loadFileAsString() == saved, "QuickControls.xml changed between two saves of what was read");
}

// Each line of the input becomes the text of one property, in the order of the keys. An input of
// one line sets edgeBarEdge and removes the other eight, so no value from an earlier input
// remains.
void fuzzEdgeBar (const juce::MemoryBlock& bytes)
{
    static const char* const keys[] = { "edgeBarEdge",   "edgeBarAlign",   "edgeBarFree",    "edgeBarSize",  "edgeBarLabels",
                                        "edgeBarOpacity", "edgeBarButtons", "edgeBarWheel", "edgeBarScreen" };
    // The texts come from a state file's XML, which holds valid UTF-8 only.
    const auto text = textFromUtf8Bytes (bytes.getData(), bytes.getSize());
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return;
    auto& state = processor->parameters.state;
    const auto lines = juce::StringArray::fromLines (text);
    for (int i = 0; i < (int) std::size (keys); ++i)
        if (i < lines.size())
            state.setProperty (keys[i], lines[i], nullptr);
        else
            state.removeProperty (keys[i], nullptr);

    const auto placement = edgebar::readEdgeBarPlacement (*processor);
    check (placement.edge >= edgebar::Left && placement.edge <= edgebar::Free, "edge out of range");
    const int size = edgebar::readEdgeBarSize (*processor);
    check (size >= 0 && size <= 3, "size out of range");
    const float opacity = edgebar::readEdgeBarOpacity (*processor);
    check (opacity >= 0.2f && opacity <= 1.0f, "opacity out of range");
    const auto buttons = edgebar::readEdgeBarButtons (*processor);
    for (const int kind : buttons)
        check (kind >= 0 && kind < edgebar::numButtonKinds, "button out of range");
    edgebar::readEdgeBarLabels (*processor);
    edgebar::readEdgeBarWheel (*processor);

    edgebar::writeEdgeBarPlacement (*processor, placement);
    check (edgebar::readEdgeBarPlacement (*processor) == placement, "the placement did not read back");
    edgebar::writeEdgeBarButtons (*processor, buttons);
    // Only the count is compared: the list may come back shorter, but never longer.
    check (edgebar::readEdgeBarButtons (*processor).size() <= buttons.size(), "buttons grew");

    const juce::Rectangle<int> area (0, 0, 1920, 1080);
    const auto at = edgeBarPosition (placement, 60, 300, area);
    // Only a free placement is held to the area; for docked edges the position is computed but not
    // checked.
    if (placement.edge == edgebar::Free)
        check (area.contains (at), "a free bar left its screen");
    edgeBarScreenArea (state.getProperty ("edgeBarScreen").toString(), {});

    // Texts no state file could carry (control characters) stay out of the next entry's state.
    for (const auto* key : keys)
        state.removeProperty (key, nullptr);
}

// The first load may end in any state but unreadable, which is accepted for an empty file alone.
// Whatever session the processor then holds must save, and that file must load fully.
void fuzzSessionFile (const juce::MemoryBlock& bytes)
{
    const auto file = home.getChildFile ("session.mirel");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    const auto loaded = mainwindow::loadStateFile (*processor, file);
    check (loaded != mainwindow::StateLoad::unreadable || bytes.getSize() == 0, "a plain file was not read");
    check (mainwindow::saveStateFile (*processor, file), "the session could not be saved");
    check (mainwindow::loadStateFile (*processor, file) == mainwindow::StateLoad::loaded, "a saved session was refused");
    pump();
}

void fuzzUpdateReply (const juce::MemoryBlock& bytes)
{
    juce::var reply;
    // Inputs that are not a JSON object end here, as there is no member to look up in them.
    if (parseJsonSafely (bytes, reply).failed() || reply.getDynamicObject() == nullptr)
        return;
    // as the check takes the service's reply: its "update" member, or the whole reply
    const auto manifest = reply.getDynamicObject()->hasProperty ("update") ? reply["update"] : reply;
    if (manifest.getDynamicObject() == nullptr)
        return;
    // The flag comes from the parity of the reply's length, so both values get tried without
    // spending an input byte: 10 bytes give false, 11 give true.
    updates->applyManifest (manifest, (bytes.getSize() & 1) != 0);
    const auto info = updates->getReleaseInfo();
    check (info.latestVersion.isNotEmpty(), "no latest version");
    // The manager is kept across inputs, so this must hold after any sequence of manifests,
    // including one that withdraws an earlier update.
    check (! updates->mandatory.load() || updates->hasUpdate.load(), "mandatory without an update");
    pump();
}

void fuzzUpdateState (const juce::MemoryBlock& bytes)
{
    const auto file = UpdateManager::stateFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    // Made after the file is written, so anything the manager reads while it is constructed is
    // this input and not the last one.
    UpdateManager fresh;
    check (fresh.getReleaseInfo().currentVersion.isNotEmpty(), "no running version");
}

// The first byte carries two choices: modulo 7 it picks the status, and its top bit, when set,
// makes the last argument false. For 0x83, 131 % 7 is 5, which gives status 429 and false. The
// results are not judged; the calls only have to return.
void fuzzSupportAnswer (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() == 0)
        return;
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    static const int statuses[] = { 0, 200, 201, 400, 413, 429, 500 };
    const auto body = textFromUtf8Bytes (b + 1, bytes.getSize() - 1);
    const auto result = support::readReportAnswer (statuses[b[0] % std::size (statuses)], body, (b[0] & 0x80) == 0);
    juce::ignoreUnused (result);
    support::parseSupportCodes (body);
}
// What a catalogue left in the library holds to the catalogue's rules.
void checkCameraItems (const mrcam::CameraLibrary& library)
{
    // Collects the ids seen so far; each is looked up before it is added, so a repeated id fails.
    juce::StringArray ids;
    for (const auto& item : library.items())
    {
        check (mrcam::CameraLibrary::isValidId (item.id) && ! ids.contains (item.id), "an item id broke the rules");
        ids.add (item.id);
        check (! item.variants.empty(), "an item without variants");
        for (const auto& [key, variant] : item.variants)
        {
            check (mrcam::CameraLibrary::isValidId (key), "a variant key broke the rules");
            // A SHA-256 digest is 32 bytes, hence 64 hex digits. Capitals are refused, so a plain
            // text comparison with a lowercase digest works.
            check (variant.sha256.length() == 64 && variant.sha256.containsOnly ("0123456789abcdef"), "a bad sha256");
            // The upper limit is 200 MiB (200 * 1024 * 1024); an empty file is not allowed either.
            check (variant.bytes >= 1 && variant.bytes <= 209715200, "a size out of range");
            check (! variant.key.contains ("..") && ! variant.key.startsWithChar ('/') && ! variant.key.containsChar ('\\'),
                   "a key leaving the base address");
            check (library.variantFile (item.id, key, variant).isAChildOf (library.folder()), "a file outside the library");
        }
        // Both orientations are asked for on every item, and each may have at most one file left
        // to download.
        for (const bool landscape : { true, false })
        {
            library.downloadedPath (item.id, landscape);
            check (library.pendingDownloadsFor (item, landscape).size() <= 1, "more than one missing file");
        }
    }
    check (library.basicItems().size() <= 12, "a basic set over 12");
}

void fuzzCameraCatalog (const juce::MemoryBlock& bytes)
{
    juce::var catalog;
    if (parseJsonSafely (bytes, catalog).failed())
        return;
    const auto folder = home.getChildFile ("camera-library");
    const auto cache = folder.getChildFile ("catalog.json");
    // Removes the cache of an earlier input before the library is made, so the first library
    // cannot start from it.
    cache.deleteFile();
    mrcam::CameraLibrary library (folder);
    const bool accepted = library.parseCatalog (catalog);
    check (! accepted || catalog["items"].isArray(), "a catalogue without items was taken");
    checkCameraItems (library);
    if (! accepted)
        return;
    // The cache it would write is read back at the next start.
    check (mirel::platform::writeFileAtomically (cache, writeJson (catalog, JsonLayout::multiLine, 15)), "the cache was not written");
    // A second library on the same folder stands for the next start. Its items must keep the same
    // rules, but they are not compared with those of the first.
    mrcam::CameraLibrary again (folder);
    checkCameraItems (again);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Every store lives in a home of its own, gone at exit.
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("mirel-fuzz-stores-" + juce::String ((int) ::getpid()));
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    // A plain std::string, so the exit handler needs no JUCE object. It is constructed before the
    // handler is registered, so the handler runs before the string is destroyed.
    static const std::string path = home.getFullPathName().toStdString();
    std::atexit ([] {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    });

    // Never shut down: JUCE's own statics are gone by the time an exit handler would run. Held by a
    // static so that the leak checker sees it is still in use.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    processor = new LarimonAudioProcessor();
    // Turned off before the first messages run, so that loaded key settings do not claim hotkeys
    // on the machine running the fuzzer.
    processor->quickActions->globalHotkeys = false;
    updates = new UpdateManager();
    // Handles what the constructors posted, so it does not count as part of the first input.
    pump();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Without a first byte there is no entry to pick.
    if (size == 0)
        return 0;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    switch (data[0] % entryCount)
    {
        case quickControls: fuzzQuickControls (bytes); break;
        case edgeBarSettings: fuzzEdgeBar (bytes); break;
        case sessionFile: fuzzSessionFile (bytes); break;
        case updateReply: fuzzUpdateReply (bytes); break;
        case updateState: fuzzUpdateState (bytes); break;
        case cameraCatalog: fuzzCameraCatalog (bytes); break;
        // Takes supportAnswer, the one entry without a case of its own; the modulo keeps every
        // other value out.
        default: fuzzSupportAnswer (bytes); break;
    }
    return 0;
}
