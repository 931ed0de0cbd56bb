/*
 * Finds the LAME library at run time and fills a record with its functions. lameLibrary does this
 * once per process: findLameLibrary lists the places to look, and loadLame keeps the first library
 * that has every required function. The record owns the loaded library, so the function pointers
 * are valid only while it lives. toUtf16WithBom stands apart and prepares tag text.
 */
#include "takes/export/LameLibrary.h"

#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace
{
// A failed lookup writes null to the slot, so an optional function can be tested by its pointer
// later.
template <typename Function>
bool lookUp (juce::DynamicLibrary& library, Function& slot, const char* name)
{
    slot = reinterpret_cast<Function> (library.getFunction (name));
    return slot != nullptr;
}

// The file of the module this code is in: the program, or the plug-in's library.
juce::File thisModule()
{
    Dl_info info {};
    // dladdr tells which module contains an address, and findLameLibrary lies in this one. A
    // relative name is refused because it would depend on the working directory.
    if (::dladdr (reinterpret_cast<const void*> (&findLameLibrary), &info) != 0 && info.dli_fname != nullptr
        && info.dli_fname[0] == '/')
        return juce::File (juce::String::fromUTF8 (info.dli_fname));
    // A program started by a relative path is named so; its real file is the running executable.
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the length is passed on. A failure returns -1 and ends
    // in an empty File.
    const auto n = ::readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    return n > 0 ? juce::File (juce::String::fromUTF8 (buffer, (int) n)) : juce::File();
}
} // namespace

juce::StringArray findLameLibrary()
{
    juce::StringArray candidates;
    const auto module = thisModule();
    // Listed first, so a library placed beside the module wins over the system's.
    if (module != juce::File())
        candidates.add (module.getSiblingFile ("libmp3lame.so.0").getFullPathName());
    candidates.add ("libmp3lame.so.0");
    return candidates;
}

LameApi loadLame (const juce::StringArray& candidates)
{
    for (const auto& candidate : candidates)
    {
        // Made anew for each candidate, so a rejected library is closed and its pointers are
        // dropped before the next try.
        LameApi api;
        api.library = std::make_unique<juce::DynamicLibrary>();
        if (! api.library->open (candidate))
            continue;
        auto& lib = *api.library;
        // The chain stops at the first missing function. lame_init may be set by then, but the
        // record is thrown away, and the empty one returned at the end has it null.
        const bool all = lookUp (lib, api.lame_init, "lame_init") && lookUp (lib, api.lame_set_in_samplerate, "lame_set_in_samplerate")
                         && lookUp (lib, api.lame_set_out_samplerate, "lame_set_out_samplerate")
                         && lookUp (lib, api.lame_set_num_channels, "lame_set_num_channels")
                         && lookUp (lib, api.lame_set_brate, "lame_set_brate") && lookUp (lib, api.lame_set_quality, "lame_set_quality")
                         && lookUp (lib, api.lame_set_mode, "lame_set_mode")
                         && lookUp (lib, api.lame_set_bWriteVbrTag, "lame_set_bWriteVbrTag")
                         && lookUp (lib, api.lame_set_write_id3tag_automatic, "lame_set_write_id3tag_automatic")
                         && lookUp (lib, api.lame_init_params, "lame_init_params") && lookUp (lib, api.id3tag_init, "id3tag_init")
                         && lookUp (lib, api.id3tag_add_v2, "id3tag_add_v2")
                         && lookUp (lib, api.lame_get_id3v2_tag, "lame_get_id3v2_tag")
                         && lookUp (lib, api.lame_encode_buffer_ieee_float, "lame_encode_buffer_ieee_float")
                         && lookUp (lib, api.lame_encode_flush, "lame_encode_flush")
                         && lookUp (lib, api.lame_get_lametag_frame, "lame_get_lametag_frame")
                         && lookUp (lib, api.lame_close, "lame_close");
        // The results are not part of all, so a library without these two is still accepted.
        lookUp (lib, api.id3tag_set_textinfo_utf16, "id3tag_set_textinfo_utf16");
        lookUp (lib, api.id3tag_set_comment_utf16, "id3tag_set_comment_utf16");
        if (all)
        {
            api.path = candidate;
            return api;
        }
    }
    return {};
}

const LameApi& lameLibrary()
{
    static LameApi api;
    static std::once_flag loaded;
    // Threads that arrive during the first load wait for it to end. A failed search is kept as
    // well, so a library installed later is found only after a restart.
    std::call_once (loaded, [] { api = loadLame (findLameLibrary()); });
    return api;
}

std::vector<unsigned short> toUtf16WithBom (const juce::String& text)
{
    std::vector<unsigned short> units { 0xfeff };
    // The converted text is stored inside the String, so the pointer outlives this expression. The
    // loop copies 16-bit units, and a character beyond U+FFFF therefore gives two entries.
    for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
        units.push_back ((unsigned short) *unit);
    units.push_back (0);
    return units;
}
