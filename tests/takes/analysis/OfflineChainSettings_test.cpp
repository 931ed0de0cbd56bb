/*
 * Checks how stored effect settings turn into an OfflineChainSettings value, and how a take's dry
 * voice is loaded. The first test is a table: a row's recording text goes into a fresh folder, its
 * chain text into a TakeEdit, readOfflineChainSettings merges the two, and the row's own lambda
 * checks the outcome. The second test takes one folder through a missing, a good and a broken
 * voice file; its steps share the folder and the output variables, so their order matters.
 */
#include "takes/analysis/OfflineChainSettings.h"

#include "services/JsonFields.h"
#include "support/FloatWav.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Bad JSON is reported with its text, and the caller still gets a var back. EXPECT is needed here,
// because gtest's ASSERT macros return without a value and so don't compile in a function that
// returns one.
juce::var parse (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk()) << text;
    return v;
}

// One small recording.json / take.json pair and what its settings must hold.
struct SettingsCase
{
    const char* name;
    const char* recording; // recording.json, or nullptr for none
    const char* chain;     // the take's "chain", or nullptr for none
    // True adds one pitch-shifted note to the edit, which makes the settings switch off the
    // chain's own pitch correction.
    bool noteEdits;
    std::function<void (const OfflineChainSettings&)> check;
};

// Without chain text, edit.chain keeps its default value and nothing is parsed, so a row can tell
// "no chain" from a chain with odd values.
TakeEdit takeWith (const SettingsCase& c)
{
    TakeEdit edit;
    if (c.chain != nullptr)
        edit.chain = parse (c.chain);
    if (c.noteEdits)
    {
        TakeEdit::NoteEdit note;
        note.id = 1000;
        // 100 cents are one semitone, so the edit really moves the note.
        note.pitchShiftCents = 100.0f;
        edit.setNoteEdit (note);
    }
    return edit;
}
} // namespace

TEST (OfflineChainSettings, RecordedAndTakeChainValues)
{
    const SettingsCase cases[] = {
        { "no files: defaults", nullptr, nullptr, false,
          [] (const OfflineChainSettings& s) {
              EXPECT_FALSE (s.hasRecordedParams);
              EXPECT_EQ (s.blockSamples, 480);
              // All twelve low bits are set, one per semitone of the octave: every note is
              // allowed.
              EXPECT_EQ (s.key.mask, 0x0fff);
              EXPECT_TRUE (s.keyLabel.isEmpty());
              EXPECT_FLOAT_EQ (s.harshReduce, 0.0f);
              EXPECT_EQ (s.regionSendsRate, 48000.0);
          } },
        { "end without params: start and its latency", R"({"start":{"params":{"REVERB_MIX":12,"KEY":9,"SCALE":1},
            "latency":{"blockSamples":256}},"end":{"latency":{"blockSamples":1024}}})",
          nullptr, false,
          [] (const OfflineChainSettings& s) {
              EXPECT_TRUE (s.hasRecordedParams);
              EXPECT_FLOAT_EQ (s.params.reverbMix, 12.0f);
              // The latency comes from the same section as the parameters: "end" has no params
              // here, so its 1024 is passed over along with it.
              EXPECT_EQ (s.blockSamples, 256);
              // KEY counts semitones up from C, so 9 is A; SCALE 1 is minor.
              EXPECT_EQ (s.keyLabel, "A Minor");
          } },
        { "end with params wins over start", R"({"start":{"params":{"REVERB_MIX":12}},
            "end":{"params":{"REVERB_MIX":70},"latency":{"blockSamples":1024}}})",
          nullptr, false,
          [] (const OfflineChainSettings& s) {
              EXPECT_FLOAT_EQ (s.params.reverbMix, 70.0f);
              EXPECT_EQ (s.blockSamples, 1024);
          } },
        { "take chain wins, also for the key", R"({"start":{"params":{"KEY":9,"SCALE":1,"REVERB_MIX":12}}})",
          R"({"KEY":2,"SCALE":0,"REVERB_MIX":80,"HARSH_REDUCE":40})", false,
          [] (const OfflineChainSettings& s) {
              EXPECT_FLOAT_EQ (s.params.reverbMix, 80.0f);
              EXPECT_EQ (s.keyLabel, "D Major");
              // 0x0AB5 has bits 0, 2, 4, 5, 7, 9 and 11, the major scale on C. Moving it up by 2
              // within 12 bits sends bit 11 to 13, which the second term brings back as bit 1. The
              // result is 0x0AD6, with bits 1, 2, 4, 6, 7, 9 and 11.
              EXPECT_EQ (s.key.mask, ((0x0AB5 << 2) & 0x0fff) | (0x0AB5 >> 10)); // D major
              EXPECT_FLOAT_EQ (s.harshReduce, 40.0f);
          } },
        { "harshness only from the take chain", R"({"start":{"params":{"HARSH_REDUCE":50}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_FLOAT_EQ (s.harshReduce, 0.0f); } },
        { "blockSamples 0 gives 480", R"({"start":{"params":{},"latency":{"blockSamples":0}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_EQ (s.blockSamples, 480); } },
        { "blockSamples 8 gives 16", R"({"start":{"params":{},"latency":{"blockSamples":8}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_EQ (s.blockSamples, 16); } },
        { "blockSamples 10000 gives 4096", R"({"start":{"params":{},"latency":{"blockSamples":10000}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_EQ (s.blockSamples, 4096); } },
        { "chromatic: no label", R"({"start":{"params":{"KEY":4,"SCALE":2}}})", nullptr, false,
          [] (const OfflineChainSettings& s) {
              // The chromatic scale allows every note, so KEY 4 changes neither the mask nor the
              // label.
              EXPECT_EQ (s.key.mask, 0x0fff);
              EXPECT_TRUE (s.keyLabel.isEmpty());
          } },
        { "custom scale with key -1: B", R"({"start":{"params":{"KEY":-1,"SCALE":5,"NOTE_0":1,"NOTE_4":1,"NOTE_7":1}}})",
          nullptr, false,
          [] (const OfflineChainSettings& s) {
              // Bits 0, 4 and 7 come straight from NOTE_0, NOTE_4 and NOTE_7; the key doesn't
              // rotate a custom scale. Key -1 wraps to 11, which gives the label B.
              EXPECT_EQ (s.key.mask, 0x0091);
              EXPECT_EQ (s.keyLabel, "B");
          } },
        { "key -1 in a major scale is B major", R"({"start":{"params":{"KEY":-1,"SCALE":0}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_EQ (s.keyLabel, "B Major"); } },
        { "note edits: correction reported, switched off", R"({"start":{"params":{"TUNE_ON":true,"AUTOTUNE_AMOUNT":60}}})",
          nullptr, true,
          [] (const OfflineChainSettings& s) {
              // The two flags differ on purpose: tuneActive tells that the take had correction,
              // while params.tuneOn is what the chain will run with.
              EXPECT_TRUE (s.tuneActive);
              EXPECT_FALSE (s.params.tuneOn);
          } },
        { "correction mode Off is not active", R"({"start":{"params":{"TUNE_ON":1,"AUTOTUNE_MODE":3}}})", nullptr, false,
          [] (const OfflineChainSettings& s) { EXPECT_FALSE (s.tuneActive); } },
        { "harmony interval with mix 0 keeps the chain's harmony", nullptr,
          R"({"HARMONY_ON":true,"X_HARMONY":3,"X_HARMONY_MIX":0})", false,
          [] (const OfflineChainSettings& s) {
              // A mix of 0 makes the interval inaudible, so it doesn't replace the chain's
              // harmony; the next row, with mix 40, does.
              EXPECT_TRUE (s.params.harmonyOn);
              EXPECT_EQ (s.voiceFx.harmony, 3);
          } },
        { "harmony by the notes turns the chain's harmony off", nullptr,
          R"({"HARMONY_ON":true,"X_HARMONY":3,"X_HARMONY_MIX":40})", false,
          [] (const OfflineChainSettings& s) { EXPECT_FALSE (s.params.harmonyOn); } },
        { "strings and arrays keep the defaults", nullptr, R"({"REVERB_MIX":"90","ECHO_MIX":[50],"HARSH_REDUCE":"80"})", false,
          [] (const OfflineChainSettings& s) {
              // Compared with a default-constructed VoiceChainParams, so the row still holds if a
              // default changes.
              EXPECT_FLOAT_EQ (s.params.reverbMix, VoiceChainParams().reverbMix);
              EXPECT_FLOAT_EQ (s.params.echoMix, VoiceChainParams().echoMix);
              EXPECT_FLOAT_EQ (s.harshReduce, 0.0f);
          } },
        { "huge values are limited to the parameter ranges", nullptr,
          R"({"ECHO_MIX":1e30,"REVERB_MIX":-1e30,"COMP_RATIO":1e308,"EQ1_FREQ":1e30,"MIC_VOLUME":1e30,"HARSH_REDUCE":1e30,
              "RETUNE_SPEED":-1e308,"VOICE_FX_MODE":1e9})",
          false,
          [] (const OfflineChainSettings& s) {
              // The inputs reach both ends of the ranges. 1e30 still fits a float, but 1e308
              // doesn't, so the limit must hold for values that a plain narrowing couldn't carry.
              EXPECT_FLOAT_EQ (s.params.echoMix, 100.0f);
              EXPECT_FLOAT_EQ (s.params.reverbMix, 0.0f);
              EXPECT_FLOAT_EQ (s.params.compRatio, 10.0f);
              EXPECT_FLOAT_EQ (s.params.eqBands[0].frequency, 20000.0f);
              EXPECT_FLOAT_EQ (s.params.micVolume, 1.5f);
              EXPECT_FLOAT_EQ (s.params.retuneSpeed, 0.0f);
              EXPECT_EQ (s.params.voiceFxMode, 10);
              EXPECT_FLOAT_EQ (s.harshReduce, 100.0f);
          } },
        { "broken recording.json reads as none", "{\"start\":{\"params\":", nullptr, false,
          [] (const OfflineChainSettings& s) {
              EXPECT_FALSE (s.hasRecordedParams);
              EXPECT_EQ (s.blockSamples, 480);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each row keeps one row's recording.json from being read by the next.
        mireltest::ScopedTempFolder take ("chainsettings");
        if (c.recording != nullptr)
        {
            ASSERT_TRUE (take.folder.getChildFile ("recording.json").replaceWithText (c.recording));
        }
        c.check (readOfflineChainSettings (take.folder, takeWith (c)));
    }
}

TEST (OfflineChainSettings, VoiceSourceIsTheDryVoiceOrAClearError)
{
    mireltest::ScopedTempFolder take ("voicesource");
    juce::AudioBuffer<float> voice;
    double rate = 0.0;
    juce::String error;
    EXPECT_FALSE (loadVoiceSource (take.folder, {}, voice, rate, error, {}));
    EXPECT_FALSE (error.isEmpty());

    std::vector<float> x (4800);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.25f * std::sin (0.05f * (float) i);
    // 44100 differs from the 48000 that the settings use by default, so a loader that returned a
    // fixed rate would be noticed.
    ASSERT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (dry).wav"), x, 44100.0));
    // Cleared so that the text printed on a failure belongs to the next call and not to the
    // refused one above.
    error = {};
    ASSERT_TRUE (loadVoiceSource (take.folder, {}, voice, rate, error, {})) << error;
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (voice.getNumChannels(), 1);
    ASSERT_EQ (voice.getNumSamples(), 4800);
    // Sample 100 is 0.25 * sin (5), about -0.24: a value away from zero that shows order, sign and
    // scale are kept.
    EXPECT_FLOAT_EQ (voice.getSample (0, 100), x[100]);

    // Not a sound file: refused with the text, the file left as it is.
    ASSERT_TRUE (take.folder.getChildFile ("Vocal (dry).wav").replaceWithText ("RIFF nonsense"));
    EXPECT_FALSE (loadVoiceSource (take.folder, {}, voice, rate, error, {}));
    EXPECT_EQ (error, "This take has no readable Vocal (dry).wav");
    EXPECT_EQ (take.folder.getChildFile ("Vocal (dry).wav").loadFileAsString(), "RIFF nonsense");
}
