/*
 * Gives back the UUID kept in a small file of the folder, and makes and writes a new one when the
 * file is missing, is 1024 bytes or larger, or holds other text.
 */
#include "services/InstallationId.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include <mutex>

namespace
{
bool isUuidText (const juce::String& text)
{
    return text.length() == 36 && text.containsOnly ("0123456789abcdef-") && text.substring (8, 9) == "-"
           && text.substring (13, 14) == "-" && text.substring (18, 19) == "-" && text.substring (23, 24) == "-";
}
} // namespace

juce::String installationIdIn (const juce::File& folder)
{
    // One lock for every folder, so two threads that both find no file cannot each make an
    // identifier.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> guard (mutex);
    const auto file = folder.getChildFile ("installation-id");
    if (file.existsAsFile() && file.getSize() < 1024)
        if (const auto stored = file.loadFileAsString().trim().toLowerCase(); isUuidText (stored))
            return stored;
    const auto made = juce::Uuid().toDashedString().toLowerCase();
    mirel::platform::writeFileAtomically (file, made + "\n");
    return made;
}

juce::String installationId()
{
    return installationIdIn (mirel::platform::appDataFolder());
}
