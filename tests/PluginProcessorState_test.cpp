/*
 * Checks that the processor's saved state survives a round trip, that older layouts are brought up
 * to date and that damaged data changes nothing. Most tests take a real blob, turn it into XML or
 * raw bytes, edit it, and restore it into a processor whose parameters, state tree and flags they
 * then read. A followed music transposition runs through all of it: it shifts the key and the
 * notes, so a restore has to take it back out exactly once. The last test runs save and restore on
 * a second thread against that following.
 */
#include "FeedbackNotchesState.h"
#include "PluginProcessor.h"
#include "TestEnv.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using mireltest::realParam;
using mireltest::setRealParam;

juce::MemoryBlock stateOf (LarimonAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void restore (LarimonAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// Gives back null when the bytes do not carry a readable state, so callers pass blobs they know to
// be whole.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::XmlElement* paramChild (juce::XmlElement& xml, const juce::String& id)
{
    return xml.getChildByAttribute ("id", id);
}

// Creates the PARAM element when there is none, which is how ids of older layouts get into an
// otherwise current state.
void setParamText (juce::XmlElement& xml, const juce::String& id, const juce::String& value)
{
    auto* child = paramChild (xml, id);
    if (child == nullptr)
    {
        child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
    }
    child->setAttribute ("value", value);
}

// Does nothing when the id is absent. The true argument also deletes the element, as its parent no
// longer owns it.
void removeParam (juce::XmlElement& xml, const juce::String& id)
{
    if (auto* child = paramChild (xml, id))
        xml.removeChildElement (child, true);
}

// Everything a restore may touch, as text.
struct Snapshot
{
    juce::String tree;
    int followed = 0, channelMode = 0;
    bool restored = false, notice = false;

    static Snapshot of (LarimonAudioProcessor& p)
    {
        Snapshot s;
        // copyState brings the latest parameter values into the tree before copying it, so this
        // one text covers parameters, properties and child trees together.
        s.tree = p.parameters.copyState().toXmlString();
        s.followed = p.stateFollow.followedTranspose.load();
        s.channelMode = p.controls.inputChannelMode.load();
        s.restored = p.stateFollow.stateRestored.load();
        s.notice = p.stateFollow.stemsNoticePending.load();
        return s;
    }
    bool operator== (const Snapshot& o) const
    {
        return tree == o.tree && followed == o.followed && channelMode == o.channelMode && restored == o.restored
               && notice == o.notice;
    }
};

// The saved notches the suppressor holds after a few blocks in speaker mode.
std::vector<juce::String> heldNotches (LarimonAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Saved notches are only posted to the suppressor, so some blocks have to be processed before
    // they can be read back from it.
    for (int k = 0; k < 4; ++k)
    {
        // processBlock works in place, so the buffer is silenced again before each block and the
        // input brings no sound of its own.
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    FeedbackSuppressor::AllNotches all {};
    p.feedbackSuppressor.exportNotchStates (all);
    std::vector<juce::String> out;
    // Only notches marked as saved and active count. Rounding to one decimal turns them into texts
    // such as "1250.0/-9.0", which compare without float noise.
    for (const auto& n : all)
        if (n.saved && n.active)
            out.push_back (juce::String (n.hz, 1) + "/" + juce::String (n.depthDb, 1));
    return out;
}

// Bands are counted from 0 here and from 1 in the parameter ids, so index 1 is the second band.
const juce::String eq2Gain = voiceEqParamId (1, ParamIDs::BAND_GAIN);

// A processor far from its defaults: parameters, properties, children, held notches, a
// followed transposition, a channel mode.
void makeNonDefault (LarimonAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    setRealParam (p, ParamIDs::SPEAKER_MODE, 1.0f);
    setRealParam (p, ParamIDs::GAIN, -7.0f);
    setRealParam (p, ParamIDs::REVERB_MIX, 63.0f);
    setRealParam (p, eq2Gain, 5.5f);
    setRealParam (p, ParamIDs::KEY, 4.0f);
    setRealParam (p, ParamIDs::SCALE, 5.0f);
    // The mask switches on notes 0, 1, 4, 8 and 11. Turning this pattern by any number of
    // semitones gives a different one, so a missing or doubled shift cannot go unnoticed.
    for (int i = 0; i < 12; ++i)
        setRealParam (p, noteParamId (i), (0b100100010011 >> i) & 1 ? 1.0f : 0.0f);
    p.setInputChannelMode (1);
    p.setRecordStems (5);
    auto& state = p.parameters.state;
    state.setProperty ("userPreset", "Mine", nullptr);
    state.setProperty ("musicEqProfile", "laptop", nullptr);
    juce::ValueTree calibration ("MicCalibration");
    calibration.setProperty ("peakDb", -3.5, nullptr);
    calibration.setProperty ("time", "2024-05-01", nullptr);
    state.appendChild (calibration, nullptr);
    FeedbackSuppressor::SavedNotches notches {};
    notches[0] = { 1250.0f, -9.0f, 0.1f, 1, 1 };
    notches[1] = { 3150.0f, -6.0f, 0.2f, 1, 1 };
    feedbacknotches::write (state, notches);
    // Written to the tree first and posted from there, so the suppressor holds just what the tree
    // will save.
    p.feedbackSuppressor.postSavedNotches (feedbacknotches::read (state));
    // The transposition has to be in effect, and KEY and notes already set, before the follow
    // step: it then moves KEY from 4 to 6, turns the notes by 2 and remembers the 2.
    p.blockStatus.transposeApplies.store (true);
    setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, 2.0f);
    p.followMusicTranspose();
}

// The XML of a fresh processor's saved state.
std::unique_ptr<juce::XmlElement> freshStateXml()
{
    LarimonAudioProcessor p;
    return xmlOf (stateOf (p));
}

// Lays out a state blob by hand: four magic bytes, a 32-bit length, then the text. The length is a
// separate argument so that tests can declare one that does not match.
juce::MemoryBlock framed (const void* text, size_t size, juce::uint32 declared)
{
    juce::MemoryBlock blob ("VC2!", 4);
    blob.append (&declared, 4);
    blob.append (text, size);
    return blob;
}

juce::MemoryBlock framedText (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // The terminating zero byte is sent along but not counted in the length, as JUCE does in its
    // own blobs.
    return framed (utf8.data(), utf8.size() + 1, (juce::uint32) utf8.size());
}
} // namespace

TEST (PluginProcessorState, RoundTripGivesBackEverythingButTheTransposition)
{
    LarimonAudioProcessor a;
    makeNonDefault (a);
    ASSERT_EQ (a.stateFollow.followedTranspose.load(), 2);
    // KEY was 4 and followed the transposition of 2. The saved state therefore holds the shifted
    // key, and only the followed amount beside it allows the way back.
    ASSERT_EQ ((int) realParam (a, ParamIDs::KEY), 6);
    const auto blob = stateOf (a);
    EXPECT_EQ ((int) xmlOf (blob)->getIntAttribute ("followedMusicTranspose"), 2);
    EXPECT_FALSE (a.parameters.state.hasProperty ("followedMusicTranspose")); // only the copy has it

    LarimonAudioProcessor b;
    b.prepareToPlay (48000.0, 256);
    restore (b, blob);

    for (auto* param : a.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (param)->paramID;
        // These are the parameters that the transposition moves. They differ between the two
        // processors on purpose and are checked one by one below.
        if (id == ParamIDs::MUSIC_TRANSPOSE || id == ParamIDs::KEY || id.startsWith ("NOTE_"))
            continue;
        EXPECT_EQ (realParam (b, id), realParam (a, id)) << id;
    }
    EXPECT_EQ (realParam (b, ParamIDs::MUSIC_TRANSPOSE), 0.0f);
    EXPECT_EQ ((int) realParam (b, ParamIDs::KEY), 4); // the song's own key again
    // The notes in the first processor sit 2 semitones up, so note 0 of the restored one equals
    // note 2 there, and note 11 equals note 1.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (realParam (b, noteParamId (i)), realParam (a, noteParamId ((i + 2) % 12))) << i;
    EXPECT_EQ (b.stateFollow.followedTranspose.load(), 0);
    EXPECT_TRUE (b.stateFollow.stateRestored.load());
    EXPECT_FALSE (b.stateFollow.stemsNoticePending.load());
    EXPECT_EQ (b.controls.inputChannelMode.load(), 1);

    const auto& sa = a.parameters.state;
    const auto& sb = b.parameters.state;
    for (auto* name : { "recordStems", "inputChannelMode", "userPreset", "musicEqProfile", "recordStemsDryV1", "masterGainV2" })
        EXPECT_EQ (sb.getProperty (name).toString(), sa.getProperty (name).toString()) << name;
    EXPECT_FALSE (sb.hasProperty ("followedMusicTranspose"));
    for (auto* child : { "FeedbackNotches", "MicCalibration" })
        EXPECT_TRUE (sb.getChildWithName (child).isEquivalentTo (sa.getChildWithName (child))) << child;
    EXPECT_EQ (heldNotches (b), heldNotches (a));
    // Two empty lists would also be equal, so the count proves that the notches really arrived.
    EXPECT_EQ (heldNotches (b).size(), 2u);
}

TEST (PluginProcessorState, MigrationsOfOlderStates)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::function<void (LarimonAudioProcessor&)> check;
    };
    // The 9 on the second band is the probe: a migration overwrites it with the old -3, and a
    // state that is already current keeps it.
    auto legacyEq = [] (juce::XmlElement& x) {
        setParamText (x, "EQ_BAND1", "-3");
        setParamText (x, "EQ_BAND2", "-2");
        setParamText (x, "EQ_BAND3", "4.5");
        setParamText (x, "EQ_BAND4", "6");
        setParamText (x, voiceEqParamId (1, "GAIN"), "9");
    };
    auto gain = [] (LarimonAudioProcessor& p, int band) { return realParam (p, voiceEqParamId (band, "GAIN")); };
    // Taking the marker away is what makes the state count as old. A null property adds nothing,
    // for the state that names neither setting.
    auto oldStems = [] (const char* property, const char* value) {
        return [=] (juce::XmlElement& x) {
            x.removeAttribute ("recordStemsDryV1");
            if (property != nullptr)
                x.setAttribute (property, value);
        };
    };
    // The result is the same for every old value: stems 15, the old recordTracks property gone and
    // the marker set, so that it happens once. Only the notice differs: recordTracks 3 and
    // recordStems 6 and 7 migrate without it.
    auto stemsMigrated = [] (bool notice) {
        return [=] (LarimonAudioProcessor& p) {
            const auto& s = p.parameters.state;
            EXPECT_EQ ((int) s.getProperty ("recordStems"), 15);
            EXPECT_FALSE (s.hasProperty ("recordTracks"));
            EXPECT_TRUE ((bool) s.getProperty ("recordStemsDryV1"));
            EXPECT_EQ (p.stateFollow.stemsNoticePending.load(), notice);
        };
    };
    // Builds a whole row. Values are held to 0..2, so 7 becomes 2 and -1 becomes 0, and text
    // without a number reads as 0.
    auto channelMode = [] (const char* value, int expected) {
        return Case { "inputChannelMode", [=] (juce::XmlElement& x) { x.setAttribute ("inputChannelMode", value); },
                      [=] (LarimonAudioProcessor& p) { EXPECT_EQ (p.controls.inputChannelMode.load(), expected) << value; } };
    };

    const Case cases[] = {
        { "legacy EQ without EQ1_TYPE",
          [&] (juce::XmlElement& x) { legacyEq (x); removeParam (x, voiceEqParamId (0, "TYPE")); },
          [&] (LarimonAudioProcessor& p) {
              // The four old bands land on bands 1, 2, 4 and 5, counted from 0. Bands 0 and 3 have
              // no counterpart and become flat.
              const float expected[] = { 0.0f, -3.0f, -2.0f, 0.0f, 4.5f, 6.0f };
              for (int band = 0; band < 6; ++band)
                  EXPECT_NEAR (gain (p, band), expected[band], 0.01f) << band;
          } },
        { "legacy values beside EQ1_TYPE are left alone", legacyEq,
          [&] (LarimonAudioProcessor& p) { EXPECT_NEAR (gain (p, 1), 9.0f, 0.01f); } },
        { "recordTracks 1", oldStems ("recordTracks", "1"), stemsMigrated (true) },
        { "recordTracks 2", oldStems ("recordTracks", "2"), stemsMigrated (true) },
        { "recordTracks 3", oldStems ("recordTracks", "3"), stemsMigrated (false) },
        { "recordStems 6", oldStems ("recordStems", "6"), stemsMigrated (false) },
        { "recordStems 7", oldStems ("recordStems", "7"), stemsMigrated (false) },
        { "recordStems 3", oldStems ("recordStems", "3"), stemsMigrated (true) },
        { "neither", oldStems (nullptr, nullptr), stemsMigrated (true) },
        { "no RETUNE_SPEED: the tune mode's values",
          [] (juce::XmlElement& x) {
              // The absence of RETUNE_SPEED marks the old layout. The values then come from the
              // tune mode, even over the HUMANIZE of 3 that was saved. With RETUNE_SPEED present,
              // as in the next row, the mode does not touch it.
              removeParam (x, ParamIDs::RETUNE_SPEED);
              setParamText (x, ParamIDs::AUTOTUNE_MODE, "1");
              setParamText (x, ParamIDs::HUMANIZE, "3");
          },
          [] (LarimonAudioProcessor& p) {
              EXPECT_NEAR (realParam (p, ParamIDs::RETUNE_SPEED), 110.0f, 0.06f);
              EXPECT_NEAR (realParam (p, ParamIDs::HUMANIZE), 60.0f, 0.01f);
              EXPECT_NEAR (realParam (p, ParamIDs::FLEX_TUNE), 50.0f, 0.01f);
              EXPECT_NEAR (realParam (p, ParamIDs::VIBRATO), 100.0f, 0.01f);
          } },
        { "RETUNE_SPEED saved: kept",
          [] (juce::XmlElement& x) {
              setParamText (x, ParamIDs::RETUNE_SPEED, "250");
              setParamText (x, ParamIDs::AUTOTUNE_MODE, "1");
          },
          [] (LarimonAudioProcessor& p) { EXPECT_NEAR (realParam (p, ParamIDs::RETUNE_SPEED), 250.0f, 0.06f); } },
        { "no masterGainV2: GAIN to 0 dB once",
          [] (juce::XmlElement& x) {
              // Without the marker the saved gain of 6 is dropped. The check then sets -4 and goes
              // through save and restore once more, to show that the marker now protects the
              // user's own value.
              x.removeAttribute ("masterGainV2");
              setParamText (x, ParamIDs::GAIN, "6");
          },
          [] (LarimonAudioProcessor& p) {
              EXPECT_EQ (realParam (p, ParamIDs::GAIN), 0.0f);
              EXPECT_TRUE ((bool) p.parameters.state.getProperty ("masterGainV2"));
              setRealParam (p, ParamIDs::GAIN, -4.0f);
              restore (p, stateOf (p));
              EXPECT_NEAR (realParam (p, ParamIDs::GAIN), -4.0f, 0.01f);
          } },
        { "followed 3 with KEY 5",
          [] (juce::XmlElement& x) {
              // The song's own key is the saved key less the followed amount: 5 - 3 = 2.
              x.setAttribute ("followedMusicTranspose", 3);
              setParamText (x, ParamIDs::MUSIC_TRANSPOSE, "3");
              setParamText (x, ParamIDs::KEY, "5");
          },
          [] (LarimonAudioProcessor& p) {
              EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 2);
              EXPECT_EQ (realParam (p, ParamIDs::MUSIC_TRANSPOSE), 0.0f);
              EXPECT_EQ (p.stateFollow.followedTranspose.load(), 0);
          } },
        { "older state: MUSIC_TRANSPOSE -2 counts as followed",
          [] (juce::XmlElement& x) {
              // With no followed amount saved, the transposition itself is taken for it: 5 - (-2)
              // = 7.
              x.removeAttribute ("followedMusicTranspose");
              setParamText (x, ParamIDs::MUSIC_TRANSPOSE, "-2");
              setParamText (x, ParamIDs::KEY, "5");
          },
          [] (LarimonAudioProcessor& p) { EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 7); } },
        { "followed amount out of any range",
          [] (juce::XmlElement& x) {
              // This is the smallest 32-bit integer, whose negation does not fit into an int, so
              // the amount has to be limited before it is used. Limited to -12 it gives 5 + 12 =
              // 17, which is key 5 again.
              x.setAttribute ("followedMusicTranspose", "-2147483648");
              setParamText (x, ParamIDs::KEY, "5");
          },
          [] (LarimonAudioProcessor& p) {
              EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 5); // a shift of -12 keeps the key
              EXPECT_EQ (p.stateFollow.followedTranspose.load(), 0);
          } },
        channelMode ("7", 2),
        channelMode ("-1", 0),
        channelMode ("abc", 0),
    };

    const auto fresh = freshStateXml();
    // Both markers must be there to begin with, or the rows that remove them would not be testing
    // a change.
    ASSERT_TRUE (fresh->hasAttribute ("recordStemsDryV1"));
    ASSERT_TRUE (fresh->hasAttribute ("masterGainV2"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row edits its own copy and restores into its own processor, so no row sees the
        // traces of another.
        juce::XmlElement xml (*fresh);
        c.edit (xml);
        LarimonAudioProcessor p;
        restore (p, blobOf (xml));
        ASSERT_TRUE (p.stateFollow.stateRestored.load());
        c.check (p);
    }
}

TEST (PluginProcessorState, AFreshProcessorsStateKeepsItsGainAndMissingParametersTakeDefaults)
{
    LarimonAudioProcessor a;
    setRealParam (a, ParamIDs::GAIN, -6.0f);
    auto xml = xmlOf (stateOf (a));
    removeParam (*xml, ParamIDs::REVERB_MIX);

    LarimonAudioProcessor b;
    // Set away from its default beforehand, so that the default found afterwards can only come
    // from the restore.
    setRealParam (b, ParamIDs::REVERB_MIX, 63.0f);
    restore (b, blobOf (*xml));
    EXPECT_NEAR (realParam (b, ParamIDs::GAIN), -6.0f, 0.01f);
    auto* reverb = b.parameters.getParameter (ParamIDs::REVERB_MIX);
    EXPECT_EQ (reverb->getValue(), reverb->getDefaultValue());
}

TEST (PluginProcessorState, RefusedBlobsChangeNothing)
{
    LarimonAudioProcessor p;
    makeNonDefault (p);
    const auto before = Snapshot::of (p);
    const auto notchesBefore = heldNotches (p);
    ASSERT_EQ (notchesBefore.size(), 2u);

    // A real blob of another processor, so that an accepted one would show.
    LarimonAudioProcessor other;
    // The tested processor has GAIN at -7, so a blob accepted by mistake would show as 3.
    setRealParam (other, ParamIDs::GAIN, 3.0f);
    const auto real = stateOf (other);
    const auto realXml = xmlOf (real);
    // Skips the magic and the length. The text size still includes the terminating zero byte,
    // which the declared length leaves out.
    const auto* text = static_cast<const char*> (real.getData()) + 8;
    const auto textSize = real.getSize() - 8;
    const auto length = (juce::uint32) (textSize - 1);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    blobs.emplace_back ("empty", juce::MemoryBlock());
    blobs.emplace_back ("header only", framed (nullptr, 0, 0));
    blobs.emplace_back ("8 bytes", juce::MemoryBlock (real.getData(), 8));
    {
        auto wrong = real;
        static_cast<char*> (wrong.getData())[0] = 'X';
        blobs.emplace_back ("wrong magic", wrong);
    }
    blobs.emplace_back ("count 0", framed (text, textSize, 0));
    // Read as a signed 32-bit number this length is -16.
    blobs.emplace_back ("count negative", framed (text, textSize, 0xfffffff0u));
    // The terminating zero is left off here, so exactly one byte is missing from what the header
    // declares.
    blobs.emplace_back ("count one more than the text", framed (text, textSize - 1, length + 1));
    blobs.emplace_back ("count far larger", framed (text, textSize, length + 100));
    blobs.emplace_back ("not XML", framedText ("hello, state"));
    blobs.emplace_back ("foreign root", framedText ("<OtherSynth><PARAM id=\"GAIN\" value=\"1\"/></OtherSynth>"));
    blobs.emplace_back ("no known PARAM", framedText ("<Parameters masterGainV2=\"1\"><PARAM id=\"CUTOFF\" value=\"0.5\"/></Parameters>"));
    blobs.emplace_back ("no PARAM", framedText ("<Parameters recordStems=\"3\"/>"));
    // Besides the plain non-numbers there is "1e999", which is too large for a double, and texts
    // that merely begin like a number, such as "1.5.2". One bad value is enough to refuse the
    // whole state.
    for (const auto* value : { "nan", "inf", "-inf", "abc", "", "1e999", "0x10", "1.5.2", "- 1" })
    {
        juce::XmlElement xml (*realXml);
        setParamText (xml, ParamIDs::GAIN, value);
        blobs.emplace_back (juce::String ("GAIN ") + value, blobOf (xml));
    }
    {
        juce::XmlElement xml (*realXml);
        // Beside the current EQ parameters an old band value has no effect, yet an unreadable one
        // still condemns the blob.
        setParamText (xml, "EQ_BAND1", "nan");
        blobs.emplace_back ("legacy value nan", blobOf (xml));
        juce::XmlElement noValue (*realXml);
        paramChild (noValue, ParamIDs::GAIN)->removeAttribute ("value");
        blobs.emplace_back ("PARAM without a value", blobOf (noValue));
    }
    // The damaged states found by fuzzing, as bytes and framed, and the settings files' ones.
    for (const auto& f : mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/state").findChildFiles (juce::File::findFiles, false))
    {
        // The seeds named "valid-" would be accepted, so they do not belong in this list.
        if (f.getFileName().startsWith ("valid-"))
            continue;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        if (f.hasFileExtension ("settings"))
        {
            auto xml = juce::parseXML (f);
            ASSERT_NE (xml, nullptr);
            bytes.reset();
            // A settings file carries the state as encoded text in one of its values, so the blob
            // is unpacked from there first.
            for (auto* v : xml->getChildIterator())
                if (v->getStringAttribute ("name") == "filterState")
                    bytes.fromBase64Encoding (v->getStringAttribute ("val"));
        }
        blobs.emplace_back (f.getFileName(), bytes);
        // Raw bytes may already fail at the header. With a matching header put in front, the same
        // bytes get as far as the text behind it.
        blobs.emplace_back (f.getFileName() + " framed", framed (bytes.getData(), bytes.getSize(), (juce::uint32) bytes.getSize()));
    }

    for (const auto& [name, blob] : blobs)
    {
        // All blobs go into the same processor, so one that got through would make the following
        // ones fail too; the first name reported is the one to look at.
        restore (p, blob);
        EXPECT_TRUE (Snapshot::of (p) == before) << name;
    }
    // Cut at every length, the trailing zero byte and more.
    for (size_t n = 0; n + 1 < real.getSize(); ++n)
    {
        // The bound leaves out the cut that drops only the terminating zero, since the text is
        // still complete there. Every shorter length loses at least one byte of text.
        p.setStateInformation (real.getData(), (int) n);
        if (! (Snapshot::of (p) == before))
        {
            // ADD_FAILURE does not end the test, so the loop is left by hand after the first bad
            // length.
            ADD_FAILURE() << "cut at " << n;
            break;
        }
    }
    // Checked once at the end, because reading the held notches runs audio blocks through the
    // processor.
    EXPECT_EQ (heldNotches (p), notchesBefore);

    // The same processor still takes a whole blob.
    restore (p, real);
    // Shows that the refusals were about the blobs and did not leave the processor unable to
    // restore.
    EXPECT_NEAR (realParam (p, ParamIDs::GAIN), 3.0f, 0.01f);
}

// A host saving and restoring on its own thread while the tick follows a moving transposition:
// the key and the followed amount always travel together.
TEST (PluginProcessorState, StateCallsOnAnotherThreadKeepTheKeyConsistent)
{
    auto xml = freshStateXml();
    setParamText (*xml, ParamIDs::KEY, "5");
    const auto songState = blobOf (*xml);

    LarimonAudioProcessor p;
    p.blockStatus.transposeApplies.store (true);
    restore (p, songState);
    // Takes the followed amount back out of KEY. The remainder of a negative number is negative in
    // C++, so 12 is added before the second one: -2 becomes 10. The two values are read one after
    // the other, so the caller has to keep them from changing in between.
    auto songKey = [&p] {
        const int k = (int) realParam (p, ParamIDs::KEY) - p.stateFollow.followedTranspose.load();
        return ((k % 12) + 12) % 12;
    };

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int k = 0; k < 200; ++k)
        {
            // Four of five rounds restore the state just saved. If a save took the key and the
            // followed amount from different moments, the error would be carried into the next
            // round.
            if (k % 5 == 0)
                restore (p, songState);
            else
                restore (p, stateOf (p));
        }
        done.store (true);
    });
    for (int step = 0; ! done.load(); ++step)
    {
        // Runs through -4..4 over and over, so that a save or restore can fall into any shift of
        // the key.
        setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, (float) ((step % 9) - 4));
        p.followMusicTranspose();
    }
    host.join();
    // Holds the key's lock across both reads of songKey. Whatever the two threads did last, the
    // song's own key must still be the 5 it started with.
    const juce::ScopedLock sl (p.stateFollow.keyLock);
    EXPECT_EQ (songKey(), 5);
}
