/*
 * Loads the FFmpeg libraries at run time and fills a table of their functions. The table is
 * complete with loaded set, or empty, so callers test that one flag before using a pointer.
 */
#include "platform/FfmpegLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace mirel::platform
{
juce::String ffmpegResultHex (int result)
{
    // A negative result shows as its 32-bit two's complement: -12 gives 0xfffffff4.
    return "0x" + juce::String::toHexString ((int) (juce::uint32) result).paddedLeft ('0', 8);
}

juce::StringArray ffmpegLibraryNames()
{
    // The major versions come from the headers compiled against, because the struct layouts used
    // directly must match the library.
    return { "libavformat.so." + juce::String (LIBAVFORMAT_VERSION_MAJOR), "libavcodec.so." + juce::String (LIBAVCODEC_VERSION_MAJOR),
             "libavutil.so." + juce::String (LIBAVUTIL_VERSION_MAJOR), "libswscale.so." + juce::String (LIBSWSCALE_VERSION_MAJOR) };
}

FfmpegApi loadFfmpeg (const juce::StringArray& libraryNames)
{
    FfmpegApi api;
    if (libraryNames.size() > (int) std::size (api.libraries))
        return {};
    for (int i = 0; i < libraryNames.size(); ++i)
        if ((api.libraries[i] = ::dlopen (libraryNames[i].toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) == nullptr)
            return {};
    const auto find = [&api] (auto& slot, const char* name) {
        for (auto* library : api.libraries)
            if (library != nullptr)
                if (auto* f = ::dlsym (library, name))
                {
                    slot = reinterpret_cast<std::remove_reference_t<decltype (slot)>> (f);
                    return true;
                }
        return false;
    };
    bool all = true;
// One missing function is enough to make the whole load fail.
#define MIREL_FFMPEG_FIND(name) all = find (api.name, #name) && all;
    MIREL_FFMPEG_FUNCTIONS (MIREL_FFMPEG_FIND)
#undef MIREL_FFMPEG_FIND
    if (! all)
        return {};
    api.loaded = true;
    return api;
}

const FfmpegApi& ffmpegLibrary()
{
    static FfmpegApi api;
    static std::once_flag loaded;
    // The first call decides for the life of the process: a failed load is kept too and not tried
    // again.
    std::call_once (loaded, [] {
        api = loadFfmpeg (ffmpegLibraryNames());
        if (api.loaded)
            api.av_log_set_level (AV_LOG_ERROR);
    });
    return api;
}
} // namespace mirel::platform
