/*
 * Turns the live studio's settings into JSON text and back, and builds two strings, a key for
 * benchmark entries and a time stamp. Reading touches the state only after the file has parsed to
 * an object, then lays the keys it finds over the values already there, so the caller brings the
 * defaults. Writing starts from an empty object and returns text, leaving the storing to the
 * caller; keys that the state has no field for do not come through a read and a write.
 */
#include "ui/live/model/LiveState.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <cstdlib>
#include <ctime>

namespace mrlive
{
namespace
{
constexpr juce::int64 maxLiveStateBytes = 4 * 1024 * 1024;
} // namespace

LiveStateRead readLiveState (const juce::File& file, LiveState& state)
{
    if (! file.exists())
        return LiveStateRead::missing;
    juce::var parsed;
    if (parseJsonFile (file, parsed, maxLiveStateBytes).failed() || ! isJsonObject (parsed))
        return LiveStateRead::broken;

    // The key is tested first because parsed[key] is void for a missing key, and converting that
    // would replace the state's value with an empty string or false.
    const auto text = [&parsed] (const char* key, juce::String& field) {
        if (parsed.hasProperty (key))
            field = parsed[key].toString();
    };
    const auto flag = [&parsed] (const char* key, bool& field) {
        if (parsed.hasProperty (key))
            field = (bool) parsed[key];
    };
    text ("activeScene", state.activeScene);
    text ("camera", state.camera);
    flag ("virtualCamera", state.virtualCamera);
    flag ("captureWindow", state.captureWindow);
    flag ("cameraLocked", state.cameraLocked);
    flag ("avAutomatic", state.avAutomatic);
    if (parsed.hasProperty ("avManualMs"))
        state.avManualMs = (double) parsed["avManualMs"];
    flag ("detached", state.detached);
    flag ("onboarded", state.onboarded);
    flag ("sceneChosen", state.sceneChosen);
    flag ("maskDone", state.maskDone);
    flag ("basicDeclined", state.basicDeclined);
    text ("windowBounds", state.windowBounds);
    if (const auto& benchmarks = parsed["benchmarks"]; isJsonObject (benchmarks))
        state.benchmarks = benchmarks;
    if (const auto* media = parsed["myMedia"].getArray())
        for (const auto& entry : *media)
        {
            // Entries are added to the list the state already holds, while the other keys replace
            // their values. The absolute-path test comes first because juce::File expects a full
            // path.
            const auto path = entry.toString();
            if (juce::File::isAbsolutePath (path) && mirel::platform::isRegularFile (juce::File (path)))
                state.myMedia.add (path);
        }
    return LiveStateRead::read;
}

juce::String liveStateJsonText (const LiveState& state)
{
    auto* object = new juce::DynamicObject();
    // The var takes the counted reference to the object, so the plain pointer is good for as long
    // as root lives.
    juce::var root (object);
    object->setProperty ("activeScene", state.activeScene);
    object->setProperty ("camera", state.camera);
    object->setProperty ("virtualCamera", state.virtualCamera);
    object->setProperty ("captureWindow", state.captureWindow);
    object->setProperty ("cameraLocked", state.cameraLocked);
    object->setProperty ("avAutomatic", state.avAutomatic);
    object->setProperty ("avManualMs", state.avManualMs);
    object->setProperty ("detached", state.detached);
    object->setProperty ("onboarded", state.onboarded);
    object->setProperty ("sceneChosen", state.sceneChosen);
    object->setProperty ("maskDone", state.maskDone);
    object->setProperty ("basicDeclined", state.basicDeclined);
    object->setProperty ("windowBounds", state.windowBounds);
    if (isJsonObject (state.benchmarks))
        object->setProperty ("benchmarks", state.benchmarks);
    juce::Array<juce::var> media;
    for (const auto& path : state.myMedia)
        media.add (path);
    object->setProperty ("myMedia", media);
    return writeJson (root, JsonLayout::multiLine, 15, JsonLineEnd::crlf);
}

juce::String gpuBenchmarkKey (const juce::String& adapter, const juce::String& driverVersion)
{
    return adapter + "|" + driverVersion;
}

juce::String isoLocalTimeWithOffset (juce::Time time)
{
    const auto millis = time.toMilliseconds();
    // The double remainder keeps the milliseconds in 0..999 before 1970 too, so the seconds round
    // down. For -250 it gives 750, hence second -1 and the fraction ".750".
    const auto seconds = (std::time_t) ((millis - (((millis % 1000) + 1000) % 1000)) / 1000);
    std::tm local {};
    if (::localtime_r (&seconds, &local) == nullptr)
        return {};
    char text[40] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    auto result = juce::String (text) + "." + juce::String ((int) (((millis % 1000) + 1000) % 1000)).paddedLeft ('0', 3);
    const auto offsetMinutes = (int) (local.tm_gmtoff / 60);
    if (offsetMinutes == 0)
        return result + "Z";
    // The sign is taken off before dividing so that it is written once: -210 minutes gives 3 and
    // 30, hence "-03:30".
    const auto size = std::abs (offsetMinutes);
    return result + (offsetMinutes < 0 ? "-" : "+") + juce::String (size / 60).paddedLeft ('0', 2) + ":"
           + juce::String (size % 60).paddedLeft ('0', 2);
}

} // namespace mrlive
