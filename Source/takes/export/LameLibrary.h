#pragma once

#include <juce_core/juce_core.h>
#include <lame/lame.h>

#include <memory>
#include <vector>

// The LAME library, loaded at run time (never linked), and the functions the MP3 writer uses.
// MP3 export is available exactly when lame_init is set.
struct LameApi
{
    std::unique_ptr<juce::DynamicLibrary> library;
    juce::String path;

    // Required, looked up in this order.
    decltype (&::lame_init) lame_init = nullptr;
    decltype (&::lame_set_in_samplerate) lame_set_in_samplerate = nullptr;
    decltype (&::lame_set_out_samplerate) lame_set_out_samplerate = nullptr;
    decltype (&::lame_set_num_channels) lame_set_num_channels = nullptr;
    decltype (&::lame_set_brate) lame_set_brate = nullptr;
    decltype (&::lame_set_quality) lame_set_quality = nullptr;
    decltype (&::lame_set_mode) lame_set_mode = nullptr;
    decltype (&::lame_set_bWriteVbrTag) lame_set_bWriteVbrTag = nullptr;
    decltype (&::lame_set_write_id3tag_automatic) lame_set_write_id3tag_automatic = nullptr;
    decltype (&::lame_init_params) lame_init_params = nullptr;
    decltype (&::id3tag_init) id3tag_init = nullptr;
    decltype (&::id3tag_add_v2) id3tag_add_v2 = nullptr;
    decltype (&::lame_get_id3v2_tag) lame_get_id3v2_tag = nullptr;
    decltype (&::lame_encode_buffer_ieee_float) lame_encode_buffer_ieee_float = nullptr;
    decltype (&::lame_encode_flush) lame_encode_flush = nullptr;
    decltype (&::lame_get_lametag_frame) lame_get_lametag_frame = nullptr;
    decltype (&::lame_close) lame_close = nullptr;
    // Optional: without them MP3s carry no title, artist or comment.
    decltype (&::id3tag_set_textinfo_utf16) id3tag_set_textinfo_utf16 = nullptr;
    decltype (&::id3tag_set_comment_utf16) id3tag_set_comment_utf16 = nullptr;
};

// The process-wide record, loaded on the first call (later calls only return it).
const LameApi& lameLibrary();
// "libmp3lame.so.0" in the folder of the module holding this code, then the plain name for the
// system loader.
juce::StringArray findLameLibrary();
// The first candidate that loads and has every required function; a record without lame_init
// when none does.
LameApi loadLame (const juce::StringArray& candidates);

// The text for LAME's UTF-16 tag functions: U+FEFF, the UTF-16 units, a zero unit.
std::vector<unsigned short> toUtf16WithBom (const juce::String& text);
