// The support page in the Settings dialog and the technical content of the report it sends.
#include "ui/main/PluginEditor.h"
#include "platform/NumberText.h"

#include "AppVersion.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "audio/DeviceRouting.h"
#include "platform/SystemAudio.h"
#include "ui/SettingsPanel.h"
#include "ui/main/SupportReportContent.h"
#include "services/ui/SupportReportPage.h"

using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

namespace
{
// The returned raw pointer owns nothing. JUCE counts references to a DynamicObject and the var in
// holder keeps it alive, so the pointer may be used only while holder or a copy of it still refers
// to the object. Whatever holder contained before is replaced.
juce::DynamicObject* newObject (juce::var& holder)
{
    auto* o = new juce::DynamicObject();
    holder = juce::var (o);
    return o;
}

// Copies the properties of source (when it is an object) into target; later copies win.
void copyProperties (juce::DynamicObject& target, const juce::var& source)
{
    // getDynamicObject gives null for a void var, a number or a text, so a section missing from a
    // snapshot adds nothing and leaves target as it was.
    if (auto* o = source.getDynamicObject())
        for (auto& p : o->getProperties())
            target.setProperty (p.name, p.value);
}

// An empty list still becomes an array var with no elements, not a void var, so a reader can tell
// "no devices found" from "not asked".
juce::var stringArray (const juce::StringArray& items)
{
    juce::Array<juce::var> a;
    for (auto& s : items)
        a.add (s);
    return a;
}
} // namespace

// Hands the page three callbacks, then shows it through showSettingsSection. A non-empty
// reportCode is put into the page before it is shown; an empty one opens the page plain.
void LarimonAudioProcessorEditor::openSupportPage (const juce::String& reportCode)
{
    // The page keeps the callback and may call it after this editor has been deleted. The
    // SafePointer then reads as null and the report comes back as an empty string instead of using
    // a dead object.
    Self self (this);
    SupportReportPage::Callbacks callbacks;
    callbacks.buildReport = [self] (const support::UserInput& input, bool includeLastTake, const juce::var& sample) {
        auto* e = self.getComponent();
        return e != nullptr ? e->buildSupportReport (input, includeLastTake, sample) : juce::String();
    };
    // Looked up anew on each call, so a take recorded while the page is open is noticed.
    callbacks.hasRecentRecording = [] { return findRecentTakeRecord().existsAsFile(); };
    callbacks.copyToClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    auto page = std::make_unique<SupportReportPage> (*lookAndFeel, processor, std::move (callbacks));
    if (reportCode.isNotEmpty())
    {
        // The code has to be set before resized and repaint, so that the layout and the next
        // painting take it into account.
        page->setSampleCode (reportCode);
        page->resized();
        page->repaint();
    }

    // A sub-page of the Settings dialog's "About" section; the dialog is opened first when its
    // sections were never built.
    if (settingsPage.aboutSection < 0)
        openSettings (-1);
    // If the section index is still negative after openSettings, section 0 is used instead. The
    // page is moved away here and must not be touched afterwards.
    showSettingsSection (juce::jmax (0, settingsPage.aboutSection), TRANS ("Report a problem to support"), std::move (page));
}

// Fills one ReportParts from the processor, the audio device and the app state, lets
// support::buildReport join it with the user's input, scrubs the result and returns it as text.
// Parts without a source keep their default value, so a missing device, monitor or take does not
// stop the report.
juce::String LarimonAudioProcessorEditor::buildSupportReport (const support::UserInput& input, bool includeLastTake,
                                                              const juce::var& sample)
{
    // Both snapshots are taken once at the start and read by several sections below, so values
    // that come from the same snapshot belong to the same moment.
    const auto routing = processor.buildRoutingSnapshot();
    const auto diagnostics = processor.buildAudioDiagnostics();
    const auto app = makeAppState();
    support::ReportParts parts;

    // meta
    {
        auto* m = newObject (parts.meta);
        // Read once, so that createdAt and tzOffsetMin describe the same instant even around a
        // clock change.
        const auto now = juce::Time::getCurrentTime();
        m->setProperty ("schema", support::reportSchema);
        m->setProperty ("appVersion", juce::String (appVersion));
        m->setProperty ("format", supportcontent::wrapperTypeName ((int) processor.wrapperType));
        m->setProperty ("os", juce::SystemStats::getOperatingSystemName());
        m->setProperty ("cpu", juce::SystemStats::getCpuModel());
        m->setProperty ("cores", juce::SystemStats::getNumCpus());
        m->setProperty ("ramGb", supportcontent::ramGigabytes (juce::SystemStats::getMemorySizeInMegabytes()));
        m->setProperty ("arch", supportcontent::buildArchitecture());
        m->setProperty ("language", app.language);
        m->setProperty ("theme", app.theme);
        m->setProperty ("textSize", app.textSize);
        m->setProperty ("createdAt", now.toISO8601 (true));
        // Minutes east of UTC, negative to the west: an offset of 19800 seconds gives 330, and
        // -10800 gives -180.
        m->setProperty ("tzOffsetMin", now.getUTCOffsetSeconds() / 60);
        // The counter runs from a fixed event, usually the start of the system, and not from the
        // opening of this window. The cast drops the fraction: 90000 ms is 1.5 and is reported as
        // 1.
        m->setProperty ("uptimeMin", (juce::int64) (juce::Time::getMillisecondCounterHiRes() / 60000.0));
    }

    // audio device
    {
        auto* d = newObject (parts.audioDevice);
        // Copied first, so that the values read from the open device below replace routing values
        // of the same name.
        copyProperties (*d, routing["devices"]);
        // The holder is tested before audioDevices() is called. Without one the section keeps just
        // what the routing snapshot said.
        if (auto* devices = context.deviceHolder ? audioDevices() : nullptr)
        {
            // With no device open these fields are not written, but the device names and driver
            // types further down still are.
            if (auto* device = devices->getCurrentAudioDevice())
            {
                // The setup names input and output separately, which the comparison and the
                // Bluetooth checks below need; the device object is asked for the running values.
                const auto setup = devices->getAudioDeviceSetup();
                juce::Array<juce::var> sizes;
                for (int s : device->getAvailableBufferSizes())
                    sizes.add (s);
                d->setProperty ("driver", device->getTypeName());
                d->setProperty ("sampleRate", device->getCurrentSampleRate());
                d->setProperty ("bufferSize", device->getCurrentBufferSizeSamples());
                d->setProperty ("availableBufferSizes", sizes);
                d->setProperty ("inputLatencySmp", device->getInputLatencyInSamples());
                d->setProperty ("outputLatencySmp", device->getOutputLatencyInSamples());
                // Channels are kept as a bit mask, so the set bits are counted: with channels 0
                // and 1 active the result is 2.
                d->setProperty ("activeInputs", device->getActiveInputChannels().countNumberOfSetBits());
                d->setProperty ("activeOutputs", device->getActiveOutputChannels().countNumberOfSetBits());
                d->setProperty ("bitDepth", device->getCurrentBitDepth());
                d->setProperty ("sameDeviceInOut", setup.inputDeviceName == setup.outputDeviceName);
                d->setProperty ("inputBluetooth", routing::isBluetoothDevice (setup.inputDeviceName));
                d->setProperty ("outputBluetooth", routing::isBluetoothDevice (setup.outputDeviceName));
                d->setProperty ("outputLoudspeaker", routing::guessHeadphonesOrSpeakers (setup.outputDeviceName));
            }
            // The device type can exist while no device is open, which is why this test stands
            // outside the one above. The argument true asks for input names, false for output
            // names.
            if (auto* type = devices->getCurrentDeviceTypeObject())
            {
                d->setProperty ("inputs", stringArray (type->getDeviceNames (true)));
                d->setProperty ("outputs", stringArray (type->getDeviceNames (false)));
            }
            juce::StringArray types;
            for (auto* type : devices->getAvailableDeviceTypes())
                types.add (type->getTypeName());
            d->setProperty ("driverTypes", stringArray (types));
        }
    }

    // Reading a name that the snapshot lacks gives a void var, so the part is then simply empty.
    parts.audioHealth = diagnostics["audioHealth"];
    {
        auto* music = newObject (parts.music);
        copyProperties (*music, routing["music"]);
        // Copied second, so the diagnostics win where both snapshots have the same property.
        copyProperties (*music, diagnostics["music"]);
    }
    parts.headphones = routing["headphones"];
    // Copying into a new object makes this part an object even when the diagnostics have no such
    // section, unlike the parts assigned directly.
    copyProperties (*newObject (parts.mixOut), diagnostics["mixOut"]);
    parts.latency = routing["latency"];
    parts.balance = routing["balance"];

    // calibration, from the state's "MicCalibration" record
    {
        auto* c = newObject (parts.calibration);
        // When the state has no such child this is an invalid tree, and each getProperty on it
        // returns the fallback.
        const auto record = processor.parameters.state.getChildWithName ("MicCalibration");
        // Values may be stored as text, as in a state restored from XML, so strings are parsed and
        // other types converted directly. A NaN or infinity is replaced by the fallback, since
        // JSON has no way to write it.
        auto number = [&record] (const char* key, double fallback) {
            const auto v = record.getProperty (key, fallback);
            const double d = v.isString() ? mirel::platform::doubleFromText (v.toString()) : (double) v;
            return std::isfinite (d) ? d : fallback;
        };
        const double noise = number ("noiseFloorDb", -90.0), loud = number ("loudVoiceDb", -60.0);
        c->setProperty ("calibrated", record.isValid());
        c->setProperty ("noiseFloorDb", noise);
        c->setProperty ("normalVoiceDb", number ("normalVoiceDb", -60.0));
        c->setProperty ("loudVoiceDb", loud);
        c->setProperty ("peakDb", number ("peakDb", -90.0));
        // With a loud voice at -12 and noise at -62 the range is 50. Without a record the two
        // fallbacks would give -60 - -90 = 30, a range nobody measured, so 0 is written instead.
        c->setProperty ("dynamicRangeDb", record.isValid() ? loud - noise : 0.0);
        // The pointer is null when no parameter has this id, and the trim is then reported as 0.
        // Otherwise it is an atomic, hence the load.
        auto* trim = processor.parameters.getRawParameterValue ("INPUT_TRIM_DB");
        c->setProperty ("inputTrimDb", trim != nullptr ? (double) trim->load() : 0.0);
        c->setProperty ("detectedPitchHz", number ("detectedPitchHz", 0.0));
    }

    {
        auto* p = newObject (parts.preset);
        p->setProperty ("studio", app.studio);
        p->setProperty ("userPresetShown", app.userPresetShown);
        p->setProperty ("changedSincePreset", app.changedSincePreset);
        p->setProperty ("musicProfile", app.musicProfile);
        p->setProperty ("singerRange", supportcontent::singerRangeText (app.rangeLow, app.rangeHigh));
        p->setProperty ("songKey", app.key);
        p->setProperty ("songKeyAuto", app.keyAuto);
    }
    parts.params = routing["params"];

    {
        auto* f = newObject (parts.feedback);
        int fixed = 0;
        // Counts the saved notches whose active field is not zero; the others are left out.
        for (auto& notch : processor.getSavedFeedbackNotches())
            fixed += notch.active != 0 ? 1 : 0;
        f->setProperty ("fixedNotches", fixed);
        auto* speaker = processor.parameters.getRawParameterValue ("SPEAKER_MODE");
        // Parameters are floats, so a switch counts as on above 0.5. A missing parameter reads as
        // off.
        f->setProperty ("speakerMode", speaker != nullptr && speaker->load() > 0.5f);
    }

    {
        // Stays void in the standalone program, so the host fields exist only when a host has
        // loaded the plugin.
        juce::var plugin;
        if (! processor.madeByStandalone())
        {
            auto* h = newObject (plugin);
            h->setProperty ("host", juce::PluginHostType().getHostDescription());
            h->setProperty ("hostSampleRate", processor.getSampleRate());
            h->setProperty ("hostBlockSize", processor.getBlockSize());
            h->setProperty ("inputChannels", processor.getTotalNumInputChannels());
            h->setProperty ("outputChannels", processor.getTotalNumOutputChannels());
            h->setProperty ("nonRealtime", processor.isNonRealtime());
        }
        parts.platform = support::linuxPlatformFacts (plugin, diagnostics["win"], false,
                                                      mirel::platform::getSoundServerName());
    }

    if (processor.supportMonitor != nullptr)
        parts.monitor = processor.supportMonitor->eventsJson();
    // The file is tested again here because it may have been deleted since the page asked
    // hasRecentRecording.
    if (includeLastTake)
        if (const auto record = findRecentTakeRecord(); record.existsAsFile())
            parts.lastTake = supportcontent::lastTakeObject (record);
    parts.sample = sample;

    auto report = support::buildReport (input, parts);
    // Has to come after all the parts have been joined, so that it sees the whole report, and
    // before the report is turned into text.
    support::scrubPrivateFields (
        report, supportcontent::homePathForScrubbing (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                          .getFullPathName()));
    return support::serialiseReport (report);
}
