/*
 * Opens, writes, imports and resets the program's XML settings file, and turns the stored text
 * size into a desktop scale. Reads and writes go through short-lived settings objects from
 * openSettingsFile, which moves a broken file aside and overlays the values whose write failed.
 * setSettingsValue saves through such an object and then mirrors the key into globalSettings. The
 * unsaved values and the path of a file moved aside sit in one shared object behind a mutex. The
 * text size runs from the file through a cache, is reduced to what the display fits, and ends as
 * the global scale factor.
 */
#include "AppSettings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/XmlReader.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <mutex>

std::atomic<juce::PropertiesFile*> globalSettings { nullptr };
std::atomic<bool> factoryResetRequested { false };

// -1 means not read yet. The first getTextSize fills it from the file, later calls stay off the
// disk, and setTextSize overwrites it.
static std::atomic<int> textSizeCache { -1 };

namespace
{
// Values whose write failed, read into every settings object opened later.
struct UnsavedValues
{
    std::mutex lock;
    juce::StringPairArray values;
    // Both flags only go from false to true: failed on the first write error, told when that error
    // has been handed to a caller.
    std::atomic<bool> failed { false }, told { false };
    juce::String keptAside; // the first broken file of the session, until it was told
    bool keptAsideTold = false;
};

UnsavedValues& unsaved()
{
    // Built on the first call, which C++ makes thread-safe, so any thread may be the first to ask.
    static UnsavedValues u;
    return u;
}
} // namespace

static juce::PropertiesFile::Options productOptions (const juce::String& name, const juce::String& suffix)
{
    juce::PropertiesFile::Options o;
    o.applicationName = name;
    o.filenameSuffix = suffix;
    // The folder is given absolute: on this system the options would otherwise put it under the home folder.
    o.folderName = mirel::platform::roamingAppDataFolder().getChildFile (name).getFullPathName();
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix)
{
    return productOptions ("Mirel Studio", suffix);
}

juce::File settingsFileLocation()
{
    return settingsFileOptions().getDefaultFile();
}

bool isReadableSettingsText (const void* data, size_t size)
{
    // The properties class parses the file and every value again with JUCE's own parser, so
    // the text must hold nothing that parser mishandles, neither in the file nor in a value.
    const auto read = mirel::platform::readXml (data, size);
    if (read.element == nullptr || read.unsafeForJuceParser || ! read.element->hasTagName ("PROPERTIES"))
        return false;
    for (auto* e : read.element->getChildIterator())
    {
        const auto value = e->getStringAttribute ("val");
        // Only values that begin with '<' after leading blanks are checked: " <?xml" makes the
        // whole file unreadable, while "a <?b" passes.
        if (value.trimStart().startsWithChar ('<') && value.contains ("<?"))
            return false;
    }
    return true;
}

juce::File keepBrokenSettingsFileAside (const juce::File& file)
{
    // A missing or empty file holds nothing worth keeping, so it does not count as broken.
    if (! file.existsAsFile() || file.getSize() == 0)
        return {};
    juce::MemoryBlock bytes;
    // A file that cannot be loaded is treated like one with bad content; both go on to be kept
    // aside.
    if (file.loadFileAsData (bytes) && isReadableSettingsText (bytes.getData(), bytes.getSize()))
        return {};
    const auto kept = mirel::platform::keepBrokenFileAside (file);
    // Only the program's own settings file leads to a notice. Other files passed in are kept aside
    // silently.
    if (kept != juce::File() && file == settingsFileLocation())
    {
        auto& u = unsaved();
        const std::lock_guard<std::mutex> sl (u.lock);
        // The first path wins, and once it has been told no further one is recorded.
        if (u.keptAside.isEmpty() && ! u.keptAsideTold)
            u.keptAside = kept.getFullPathName();
    }
    return kept;
}

juce::String takeSettingsResetNotice()
{
    auto& u = unsaved();
    const std::lock_guard<std::mutex> sl (u.lock);
    if (u.keptAsideTold || u.keptAside.isEmpty())
        return {};
    u.keptAsideTold = true;
    return u.keptAside;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    auto options = settingsFileOptions();
    // Has to come before the constructor below, which already loads the file.
    keepBrokenSettingsFileAside (options.getDefaultFile());
    auto settings = std::make_unique<juce::PropertiesFile> (options);
    auto& u = unsaved();
    const std::lock_guard<std::mutex> sl (u.lock);
    // Goes straight into the property array, so the object does not count as changed. That is why
    // setSettingsValue calls save() and not saveIfNeeded() while such values exist.
    settings->getAllProperties().addArray (u.values);
    return settings;
}

void setSettingsValue (const juce::String& key, const juce::var& value)
{
    auto& u = unsaved();
    // openSettingsFile takes u.lock itself and std::mutex is not recursive, so the lock must not
    // be held here.
    if (auto settings = openSettingsFile())
    {
        settings->setValue (key, value);
        bool pending = false;
        {
            const std::lock_guard<std::mutex> sl (u.lock);
            pending = u.values.size() > 0;
        }
        // Values kept in memory are written along, so the file gets them once it can be written.
        const bool saved = pending ? settings->save() : settings->saveIfNeeded();
        const std::lock_guard<std::mutex> sl (u.lock);
        if (saved)
            u.values.clear();
        else
        {
            // Kept as the text the settings object made of the var, the same form a later object
            // would read from the file.
            u.values.set (key, settings->getValue (key));
            u.failed = true;
        }
    }
    // The long-lived object has its own copy of every key and writes them all when it saves, so
    // without the mirror it would put the old value back.
    if (auto* global = globalSettings.load())
        global->setValue (key, value);
}

bool settingsUnsaved()
{
    auto& u = unsaved();
    const std::lock_guard<std::mutex> sl (u.lock);
    return u.values.size() > 0;
}

juce::String takeSettingsSaveFailure()
{
    auto& u = unsaved();
    // The order matters: told is set only once a failure exists, otherwise an early call would use
    // up the single report.
    if (! u.failed.load() || u.told.exchange (true))
        return {};
    return settingsFileLocation().getFullPathName();
}

float textScaleForSize (int size)
{
    // The percent table in fittingTextSize holds the same factors times 100; change both together.
    switch (size)
    {
        case 0: return 1.0f;
        case 1: return 1.12f;
        case 2: return 1.25f;
        default: return 1.0f;
    }
}

int getTextSize()
{
    int cached = textSizeCache.load();
    if (cached < 0)
    {
        int size = 1;
        if (auto settings = openSettingsFile())
            size = settings->getIntValue ("textSize", 1);
        // A value edited by hand stays in range: 7 becomes 2, -3 becomes 0.
        size = juce::jlimit (0, 2, size);
        int expected = -1;
        // If setTextSize stored a size while the file was being read, the exchange fails and the
        // newer size is returned.
        textSizeCache.compare_exchange_strong (expected, size);
        cached = textSizeCache.load();
    }
    return cached;
}

void setTextSize (int size)
{
    getTextSize();
    // Stored before applyTextScale, which reads the size back through the cache.
    textSizeCache.store (size);
    setSettingsValue ("textSize", size);
    applyTextScale();
}

int fittingTextSize (int size, double width, double height)
{
    // With no usable area known, the wish is left as it is.
    if (width <= 0 || height <= 0)
        return size;
    // In hundredths, so that the exact limits (851.2 x 560 for size 1) count as fitting.
    const auto percent = [] (int s) { return s == 1 ? 112.0 : (s == 2 ? 125.0 : 100.0); };
    // Steps down until the window's minimum of 760 x 500, enlarged by the size, fits. For 900 x
    // 600, size 2 needs 950 x 625 and fails, size 1 needs 851.2 x 560 and is returned. The small
    // tolerance absorbs rounding in the caller's products.
    while (size > 0 && (width * 100.0 < 760.0 * percent (size) - 1e-6 || height * 100.0 < 500.0 * percent (size) - 1e-6))
        --size;
    return size;
}

int effectiveTextSize()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return 0;
    const int size = getTextSize();
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (main == nullptr)
        return size;
    // The user area is reported in units already divided by the global scale. Multiplying restores
    // scale 1 (1536 at 1.25 is 1920 again), so the current scale does not influence the choice.
    const double scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    return fittingTextSize (size, main->userArea.getWidth() * scale, main->userArea.getHeight() * scale);
}

void applyTextScale()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;
    const float s = textScaleForSize (effectiveTextSize());
    auto& desktop = juce::Desktop::getInstance();
    // Setting an equal factor again would only make the desktop refresh for nothing.
    if (! juce::approximatelyEqual (s, desktop.getGlobalScaleFactor()))
        desktop.setGlobalScaleFactor (s);
}

juce::File earlierProductSettingsFile()
{
    return productOptions ("Lumio Studio", ".settings").getDefaultFile();
}

void importEarlierProductSettings (juce::PropertiesFile& settings)
{
    importEarlierProductSettings (settings, earlierProductSettingsFile());
}

void importEarlierProductSettings (juce::PropertiesFile& settings, const juce::File& earlierFile)
{
    if (settings.getBoolValue ("importedFromLumioStudio", false))
        return;

    juce::MemoryBlock earlierBytes;
    // An unreadable earlier file is skipped and stays where it is, unlike the program's own file.
    if (earlierFile != juce::File() && earlierFile.existsAsFile() && earlierFile.loadFileAsData (earlierBytes)
        && isReadableSettingsText (earlierBytes.getData(), earlierBytes.getSize()))
    {
        auto options = productOptions ("Lumio Studio", ".settings");
        juce::PropertiesFile earlier (earlierFile, options);
        const auto& all = earlier.getAllProperties();
        for (int i = 0; i < all.size(); ++i)
        {
            const auto key = all.getAllKeys()[i];
            const auto value = all.getAllValues()[i];
            // The audio setup replaces the current one, the language is not taken over, and every
            // other key only fills a gap.
            if (key == "audioSetup")
                settings.setValue (key, value);
            else if (key == "language")
                continue;
            else if (! settings.containsKey (key))
                settings.setValue (key, value);
        }
    }

    // Set even when there was nothing to import, so an earlier file that turns up later is
    // ignored.
    settings.setValue ("importedFromLumioStudio", true);
    settings.saveIfNeeded();
}

juce::File assistantKeyFile()
{
    return mirel::platform::appDataFolder().getChildFile ("assistant.key");
}

void factoryResetSettings (const juce::File& settingsFile)
{
    // Done before the early returns below, so the stored keys go even when there is no settings
    // file.
    assistantKeyFile().deleteFile();

    if (settingsFile == juce::File() || ! settingsFile.existsAsFile())
        return;
    // Once moved aside, the file is gone from its place and nothing is left to clear.
    if (keepBrokenSettingsFileAside (settingsFile) != juce::File())
        return;

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    juce::PropertiesFile file (settingsFile, options);
    // Both kept values are read before clear() removes them.
    const auto language = file.getValue ("language");
    const bool imported = file.getBoolValue ("importedFromLumioStudio", false);
    file.clear();
    if (language.isNotEmpty())
        file.setValue ("language", language);
    // Without the flag the next import would bring the earlier product's values back into the
    // reset settings.
    if (imported)
        file.setValue ("importedFromLumioStudio", true);
    file.save();
}

int relaunchAfterFactoryReset (const juce::File& executable)
{
    return mirel::platform::launchProcess (executable, { "--after-factory-reset" });
}
