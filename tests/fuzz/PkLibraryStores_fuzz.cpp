// The PK library's stores: the first byte picks "state.xml" (even) or the cached "catalog.json"
// (odd), the rest is the file; a library is then made as at start. Checks: nothing crashes or
// hangs; every sound file lies in the "items" folder or there is none; a listing holds each item
// once; a state that was read and written reads back and writes the same file; a store that was
// refused is kept aside. The GCC build replays the seeds as an ordinary test
// (test_PkLibraryStoresCorpus).
#include "platform/Files.h"
#include "platform/XmlReader.h"
#include "sfx/PkLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace pklibraryfuzz
{
inline juce::File& home()
{
    static juce::File folder;
    return folder;
}

// Never shut down: JUCE's statics are gone by the time an exit handler would run. Kept where the
// leak checker sees it in use.
inline juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "PK library stores fuzz: %s\n", what);
        std::abort();
    }
}

inline void checkLibrary (const PkLibrary& library)
{
    const auto items = pkLibraryFolder().getChildFile ("items");
    for (const auto& item : library.getItems())
    {
        const auto file = pkSoundFile (item.id);
        check (file == juce::File() || file.getParentDirectory() == items, "a sound file outside the items folder");
        check (file == juce::File() || isUsablePkId (item.id), "a file for an unusable id");
    }
    for (const auto& group : library.getGroups())
    {
        std::set<const PkLibrary::Item*> seen;
        for (const auto* item : library.listItems (group.id, true))
            check (seen.insert (item).second && item->group == group.id, "a listing holds an item twice or of another group");
        check ((int) library.listItems (group.id, false).size() + library.countHidden (group.id) >= (int) seen.size(),
               "hidden sounds counted short");
        for (const auto* pack : library.packsToDownload (group.id))
            check (isUsablePkId (pack->id), "a pack to download with an unusable id");
    }
}
} // namespace pklibraryfuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    using namespace pklibraryfuzz;
    home() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("mirel-fuzz-pk-" + juce::String ((int) ::getpid()));
    home().createDirectory();
    ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    static const std::string path = home().getFullPathName().toStdString();
    std::atexit ([] {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    });
    if (juceInitialiser == nullptr)
        juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace pklibraryfuzz;
    if (size == 0)
        return 0;
    const auto folder = pkLibraryFolder();
    folder.deleteRecursively();
    folder.getChildFile ("items").createDirectory();
    const bool isState = (data[0] & 1) == 0;
    const auto file = folder.getChildFile (isState ? "state.xml" : "catalog.json");
    check (mirel::platform::writeFileAtomically (file, data + 1, size - 1), "cannot write the store");

    juce::String written;
    {
        PkLibrary library;
        checkLibrary (library);
        written = folder.getChildFile ("state.xml").loadFileAsString();
        check (mirel::platform::readXml (written).element != nullptr, "the written state does not read");
    }
    if (isState)
    {
        const auto root = mirel::platform::readXml (data + 1, size - 1).element;
        const bool refused = root == nullptr || ! root->hasTagName ("PkLibrary");
        const auto aside = folder.findChildFiles (juce::File::findFiles, false, "state.xml.broken-*");
        check (aside.size() == (refused ? 1 : 0), "a refused state was not kept aside, or a good one was");
    }
    {
        PkLibrary again;
        checkLibrary (again);
        check (folder.getChildFile ("state.xml").loadFileAsString() == written, "the state changed between two starts");
    }
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    return 0;
}
