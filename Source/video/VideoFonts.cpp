/*
 * Loads the embedded faces once and hands out fonts on them, with a fallback for a face that is
 * missing. Code that measures or draws with these fonts holds the shared text mutex while it does
 * so.
 */
#include "video/VideoFonts.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr faceFromData (const char* name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (name, size);
    // A missing or empty resource gives a null face, which the font functions below test for
    // before use.
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font onFace (const juce::Typeface::Ptr& face, float height)
{
    return juce::Font (face).withHeight (height);
}
} // namespace

const VideoTypefaces& videoTypefaces()
{
    // The order must match the members of VideoTypefaces: regular, bold, serif.
    static const VideoTypefaces faces { faceFromData ("BeVietnamProMedium_ttf"), faceFromData ("BeVietnamProSemiBold_ttf"),
                                        faceFromData ("DejaVuSerifBoldItalic_ttf") };
    return faces;
}

std::recursive_mutex& videoTextMutex()
{
    // Recursive because video::countTextLines holds it while makeVideoTextLayout locks it again on
    // the same thread.
    static std::recursive_mutex mutex;
    return mutex;
}

juce::Font videoFont (float height, bool bold)
{
    const auto& faces = videoTypefaces();
    const auto& face = bold ? faces.bold : faces.regular;
    if (face == nullptr)
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    return onFace (face, height);
}

juce::Font titleFont (const VideoProject& project, float height)
{
    if (project.serifTitle && videoTypefaces().serif != nullptr)
        return onFace (videoTypefaces().serif, height);
    return videoFont (height, true);
}
