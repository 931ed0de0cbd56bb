#include "sfx/PkLibrary.h"

#include "Resources.h"
#include "platform/Folders.h"

#include <mutex>

namespace
{
constexpr double maxLibrarySeconds = 600.0;

struct BuiltInSound
{
    const char* id;
    const char* name;
};

// The built-in sounds in catalogue order, with the names shown for them.
const BuiltInSound builtInSounds[] = {
    { "cuoi-d-ong", "CƯỜI ĐÀN ÔNG" }, { "cuoi-2", "CƯỜI 2" },          { "cuoi-3", "CƯỜI 3" },
    { "cuoi-4", "CƯỜI 4" },           { "cuoi-deu", "CƯỜI ĐỂU" },      { "tre-em-cuoi", "TRẺ EM CƯỜI" },
    { "cuoi-nu", "CƯỜI NỮ" },         { "cuoi-diem", "CƯỜI ĐIẾM" },    { "cuoi-ha-he", "CƯỜI HẢ HÊ" },
    { "cuoi-c-nit", "CƯỜI CON NÍT" }, { "ban-sung", "BẮN SÚNG" },      { "vo-tay", "VỖ TAY" },
    { "tat", "TÁT" },                 { "open", "OPEN" },              { "wow", "WOW" },
    { "win-pk-1", "WIN PK 1" },       { "win-pk-2", "WIN PK 2" },      { "win-pk-3", "WIN PK 3" },
    { "qua-keu", "QUẠ KÊU" },         { "hon", "HÔN" },                { "hon-2", "HÔN 2" },
};

bool isPlainFileName (const juce::String& id)
{
    return id.isNotEmpty() && id != "." && id != ".." && ! id.containsAnyOf ("/\\:");
}
} // namespace

PkLibrary::PkLibrary()
{
    for (const auto& sound : builtInSounds)
    {
        int size = 0;
        if (builtInData (sound.id, size) == nullptr)
            continue;
        Item item;
        item.id = sound.id;
        item.name = juce::String::fromUTF8 (sound.name);
        item.group = "sfx";
        items.push_back (item);
    }
}

PkLibrary::~PkLibrary()
{
    alive.reset();
    pool.removeAllJobs (true, 10000);
}

const PkLibrary::Item* PkLibrary::findItem (const juce::String& id) const
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

const char* PkLibrary::builtInData (const juce::String& id, int& size) const
{
    size = 0;
    const auto fileName = id + ".ogg";
    for (int i = 0; i < mirel::resourceCount(); ++i)
    {
        const char* name = mirel::resourceName (i);
        const char* file = mirel::resourceFileName (name);
        if (file != nullptr && fileName == file)
            return mirel::getNamedResource (name, size);
    }
    return nullptr;
}

bool PkLibrary::isInstalled (const juce::String& id) const
{
    int size = 0;
    return builtInData (id, size) != nullptr;
}

bool PkLibrary::isAvailable (const juce::String& id) const
{
    return isInstalled (id) || soundFile (id).existsAsFile();
}

juce::File PkLibrary::libraryFolder()
{
    return mirel::platform::appDataFolder().getChildFile ("PkLibrary");
}

juce::File PkLibrary::soundFile (const juce::String& id)
{
    if (! isPlainFileName (id))
        return {};
    return libraryFolder().getChildFile ("items").getChildFile (id + ".ogg");
}

SfxEngine::SamplePtr PkLibrary::loadSample (const juce::String& id, juce::String& error) const
{
    int size = 0;
    if (const char* data = builtInData (id, size))
        return SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false), error,
                                        maxLibrarySeconds);

    const auto file = soundFile (id);
    if (! file.existsAsFile())
    {
        error = TRANS ("This sound is not downloaded yet");
        return nullptr;
    }
    return SfxEngine::loadSampleFile (file, error, maxLibrarySeconds);
}

void PkLibrary::decodeOnPool (std::function<SfxEngine::SamplePtr()> decode,
                              std::function<void (SfxEngine::SamplePtr)> callback)
{
    std::weak_ptr<bool> libraryAlive = alive;
    pool.addJob ([decode = std::move (decode), callback = std::move (callback), libraryAlive] {
        auto sample = decode();
        juce::MessageManager::callAsync ([libraryAlive, callback, sample] {
            if (! libraryAlive.expired() && callback)
                callback (sample);
        });
    });
}

void PkLibrary::loadSampleAsync (const juce::String& id, std::function<void (SfxEngine::SamplePtr)> callback)
{
    decodeOnPool ([this, id] {
        juce::String error;
        return loadSample (id, error);
    }, std::move (callback));
}

void PkLibrary::loadFileAsync (const juce::File& file, double maxSeconds,
                               std::function<void (SfxEngine::SamplePtr)> callback)
{
    decodeOnPool ([file, maxSeconds] {
        juce::String error;
        std::unique_ptr<juce::InputStream> stream;
        if (file != juce::File() && file.existsAsFile())
            stream = file.createInputStream();
        return SfxEngine::decodeSample (std::move (stream), error, maxSeconds);
    }, std::move (callback));
}

void PkLibrary::markSeen (const juce::String& id)
{
    if (! newSounds.contains (id))
        return;
    newSounds.removeString (id);
    sendChangeMessage();
}

std::shared_ptr<PkLibrary> sharedPkLibrary()
{
    static std::mutex lock;
    static std::weak_ptr<PkLibrary> current;
    const std::lock_guard<std::mutex> guard (lock);
    if (auto library = current.lock())
        return library;
    auto library = std::make_shared<PkLibrary>();
    current = library;
    return library;
}
