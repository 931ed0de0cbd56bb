// The settings file road: the broken-file check, then the properties class reading the file,
// every value read back as XML, and a save (which parses every value once more).
#include "AppSettings.h"
#include <juce_data_structures/juce_data_structures.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("mirel-fuzz-settings-" + juce::String ((int) ::getpid()));
    static const juce::File file = [] { folder.createDirectory(); return folder.getChildFile ("fuzz.settings"); }();

    if (! isReadableSettingsText (data, size))
        return 0;

    file.replaceWithData (data, size);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile settings (file, options);
        const auto& all = settings.getAllProperties();
        for (int i = 0; i < all.size(); ++i)
            settings.getXmlValue (all.getAllKeys()[i]);
        settings.setNeedsToBeSaved (true);
        settings.save();
    }
    file.deleteFile();
    return 0;
}
