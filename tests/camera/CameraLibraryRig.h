#pragma once

#include "MessagePump.h"
#include "TempFolder.h"
#include "camera/CameraLibrary.h"
#include "services/Sha256.h"

#include <gtest/gtest.h>

#include <utility>

namespace mireltest
{
// Text of a catalogue for the camera library's tests, built from JSON fragments.
struct CatalogText
{
    juce::int64 version = 1;
    juce::String baseUrl;
    juce::StringArray items;

    // A variant object of the given file bytes.
    static juce::String variant (const juce::String& key, const juce::String& sha256, juce::int64 bytes,
                                 const juce::String& extra = {})
    {
        return "{\"key\": \"" + key + "\", \"sha256\": \"" + sha256 + "\", \"bytes\": " + juce::String (bytes) + extra + "}";
    }

    static juce::String variantOf (const juce::String& key, const std::string& content, const juce::String& extra = {})
    {
        return variant (key, digestOf (content), (juce::int64) content.size(), extra);
    }

    static juce::String digestOf (const std::string& content) { return sha256Hex (content.data(), content.size()); }

    // An item with "variants" of the given members ("name": variant) and more members.
    CatalogText& item (const juce::String& id, const juce::String& variants, const juce::String& extra = {})
    {
        items.add ("{\"id\": \"" + id + "\", \"name\": \"" + id + "\", \"group\": \"g\", \"variants\": {" + variants + "}"
                   + extra + "}");
        return *this;
    }

    juce::String text() const
    {
        return "{\"version\": " + juce::String (version) + ", \"baseUrl\": \"" + baseUrl
               + "\", \"groups\": [{\"id\": \"g\", \"name\": \"Group\"}], \"items\": [" + items.joinIntoString (", ") + "]}";
    }

    juce::var parsed() const { return juce::JSON::parse (text()); }
};

// Change messages of a library.
struct LibraryChanges : juce::ChangeListener
{
    explicit LibraryChanges (mrcam::CameraLibrary& l) : library (l) { library.addChangeListener (this); }
    ~LibraryChanges() override { library.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // Messages that arrived since the last call.
    int take()
    {
        pumpFor (20);
        return std::exchange (count, 0);
    }

    mrcam::CameraLibrary& library;
    int count = 0;
};

// The files under a folder whose names end in ".part".
inline juce::Array<juce::File> partFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.part");
}

inline void writeBytes (const juce::File& file, const std::string& content)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}
} // namespace mireltest
