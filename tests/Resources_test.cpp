/*
 * Looks up embedded resources by identifier and by index, then decodes what comes back. The first
 * test pins exact-match lookup and the mapping from identifier to file name. The second walks the
 * table by index, compares each name with a fixed list, fetches the bytes by that name and hands
 * images, sounds, fonts and JSON to the matching JUCE decoder. Other kinds, such as scripts and
 * pages, only have to be present and non-empty.
 */
#include "Resources.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

TEST (Resources, LookupByNameFileNameAndCase)
{
    int size = -1;
    const char* ogg = mirel::getNamedResource ("votay_ogg", size);
    ASSERT_NE (ogg, nullptr);
    // More than four bytes must be there before the next line reads the four-byte Ogg page marker.
    ASSERT_GT (size, 4);
    EXPECT_EQ (juce::String (ogg, 4), "OggS");

    struct Miss { const char* name; };
    // The match is exact: the file name with its hyphen, another letter case, an empty name and
    // null all miss.
    for (auto m : { Miss { "vo-tay.ogg" }, Miss { "VOTAY_OGG" }, Miss { "" }, Miss { nullptr }, Miss { "nothing" } })
    {
        // A non-zero start value shows that a miss writes 0 itself and does not leave the old size
        // behind.
        size = 123;
        EXPECT_EQ (mirel::getNamedResource (m.name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (mirel::resourceFileName ("cuoidong_ogg"), "cuoi-d-ong.ogg");
    EXPECT_STREQ (mirel::resourceFileName ("BeVietnamProSemiBold_ttf"), "BeVietnamPro-SemiBold.ttf");
    EXPECT_EQ (mirel::resourceFileName ("Cuoidong_ogg"), nullptr);
    EXPECT_EQ (mirel::resourceFileName (nullptr), nullptr);
}

TEST (Resources, TableOrderAndEveryFileDecodes)
{
    // Position counts here: entry i must be the name at index i, so a resource added to the table
    // needs its name at the same place in this list.
    const char* expected[] = {
        "mirel_icon_png", "mirel_dial_logo_png", "mirel_banner_png", "vi_txt", "BeVietnamProMedium_ttf",
        "BeVietnamProSemiBold_ttf", "DejaVuSerifBoldItalic_ttf", "catalog_json", "bridge_js", "presets_json", "comments_vi_json",
        "score_sdk_js", "theme_neon_arcade_html", "theme_mirel_html", "theme_kawaii_html", "theme_minimal_html",
        "providers_json", "system_prompt_md", "recipes_vi_md", "bansung_ogg", "cuoi2_ogg", "cuoi3_ogg",
        "cuoi4_ogg", "cuoicnit_ogg", "cuoidong_ogg", "cuoideu_ogg", "cuoidiem_ogg", "cuoihahe_ogg",
        "cuoinu_ogg", "hon2_ogg", "hon_ogg", "open_ogg", "quakeu_ogg", "tat_ogg", "treemcuoi_ogg",
        "votay_ogg", "winpk1_ogg", "winpk2_ogg", "winpk3_ogg", "wow_ogg",
    };
    // Stops the test on a mismatch, since the loop below runs to resourceCount() and would read
    // past the end of a shorter list.
    ASSERT_EQ (mirel::resourceCount(), (int) std::size (expected));

    juce::OggVorbisAudioFormat oggFormat;
    for (int i = 0; i < mirel::resourceCount(); ++i)
    {
        const juce::String name (mirel::resourceName (i));
        EXPECT_EQ (name, expected[i]);
        int size = 0;
        const char* data = mirel::getNamedResource (expected[i], size);
        ASSERT_NE (data, nullptr) << name;
        ASSERT_GT (size, 0) << name;

        if (name.endsWith ("_png"))
        {
            auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            EXPECT_TRUE (image.isValid()) << name;
            EXPECT_GE (image.getWidth(), 256) << name;
        }
        else if (name.endsWith ("_ogg"))
        {
            // The stream reads the resource bytes in place (false: no copy). The reader owns the
            // stream, and the last argument deletes it when no reader can be made.
            std::unique_ptr<juce::AudioFormatReader> reader (
                oggFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
            ASSERT_NE (reader, nullptr) << name;
            EXPECT_GT (reader->lengthInSamples, 0) << name;
            // The sample rate is a double, so fractions of a second count: 480000 samples at 48000
            // Hz give exactly 10.0 and still pass.
            EXPECT_LE (reader->lengthInSamples / reader->sampleRate, 10.0) << name;
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            const float peak = buffer.getMagnitude (0, buffer.getNumSamples());
            // The peak covers all channels. The lower bound catches a clip that decodes to silence
            // or near it, the upper one a clip beyond full scale.
            EXPECT_GT (peak, 0.1f) << name;
            EXPECT_LE (peak, 1.0f) << name;
        }
        else if (name.endsWith ("_ttf"))
        {
            auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
            ASSERT_NE (typeface, nullptr) << name;
            // The family name carries no weight or style, so the Medium and SemiBold files both
            // answer with the same name.
            EXPECT_EQ (typeface->getName(), name.startsWith ("DejaVu") ? "DejaVu Serif" : "Be Vietnam Pro") << name;
        }
        else if (name.endsWith ("_json"))
        {
            EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (data, size)).isObject()) << name;
        }
    }
}
