/*
 * Keeps the shortcuts, switches, pads and window settings in an XML file. Loading starts from the
 * default keys, lays the file's values over them, and then removes defaults that clash with a key
 * already in use. An absent or unreadable file leads to the default pads instead. Saving writes
 * the whole model each time, and empty keys are written too, because loading tells an empty key
 * from an absent one.
 */
#include "quick/QuickActions.h"
#include "platform/NumberText.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/XmlReader.h"
#include "sfx/SoundDataFolders.h"

namespace
{
// An empty text gives a key with code 0, which means no shortcut; keyText() is the reverse.
juce::KeyPress keyFromText (const juce::String& text)
{
    return text.isEmpty() ? juce::KeyPress() : juce::KeyPress::createFromDescription (text);
}
} // namespace

juce::File QuickActions::quickControlsFile()
{
    return mirel::platform::appDataFolder().getChildFile ("QuickControls.xml");
}

juce::String QuickActions::keyText (const juce::KeyPress& key)
{
    return key.getKeyCode() == 0 ? juce::String() : key.getTextDescription();
}

// Maps an old "builtin:" source to a library id: "builtin:ding" becomes "lib:wow". An unknown name
// falls back to "lib:vo-tay", so the pad still has a sound, and other sources pass through
// unchanged.
juce::String QuickActions::migratePadSource (const juce::String& source)
{
    if (! source.startsWith ("builtin:"))
        return source;
    static const std::pair<const char*, const char*> renamed[] = {
        { "applause", "vo-tay" },   { "airhorn", "open" },    { "air_horn", "open" },   { "laugh", "cuoi-2" },
        { "fart", "cuoi-deu" },     { "drumroll", "win-pk-1" }, { "drum_roll", "win-pk-1" }, { "rimshot", "tat" },
        { "ding", "wow" },          { "buzzer", "qua-keu" },
    };
    const auto name = source.substring (8);
    for (const auto& [oldName, id] : renamed)
        if (name == oldName)
            return juce::String ("lib:") + id;
    return "lib:vo-tay";
}

void QuickActions::load()
{
    // Comes first, so that any key the file does not mention keeps its default.
    setDefaultKeys();
    sfxfolders::moveFromConfigFolder();
    const auto file = quickControlsFile();
    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
    {
        root = mirel::platform::readXml (file).element;
        if (root == nullptr || ! root->hasTagName ("QuickControls"))
        {
            // Kept for the user: the default pads below write a fresh file.
            mirel::platform::keepBrokenFileAside (file);
            root.reset();
        }
    }
    if (root == nullptr)
    {
        restoreDefaultPads();
        return;
    }

    globalHotkeys = root->getBoolAttribute ("globalHotkeys", true);
    // An attribute that is present but empty means the shortcut was cleared, and it replaces the
    // default; an absent one leaves the default in place.
    if (root->hasAttribute ("stopAll"))
        stopAllKey = keyFromText (root->getStringAttribute ("stopAll"));
    const bool recordRead = root->hasAttribute ("record");
    const bool talkRead = root->hasAttribute ("talk");
    if (recordRead)
        recordKey = keyFromText (root->getStringAttribute ("record"));
    if (talkRead)
        talkKey = keyFromText (root->getStringAttribute ("talk"));
    // Out of range values are pulled to the nearest mode, so 7 becomes 2, which is Leave.
    talkMusic = juce::jlimit (0, 2, root->getIntAttribute ("talkMusic", 0));
    fxWindow = juce::Rectangle<int>::fromString (root->getStringAttribute ("fxWindow"));
    fxTab = root->getIntAttribute ("fxTab", 0);

    std::array<bool, 6> toggleRead {};
    for (auto* child : root->getChildWithTagNameIterator ("Toggle"))
    {
        if (! child->hasAttribute ("id"))
            continue;
        const auto idText = child->getStringAttribute ("id").trim();
        const int id = idText.getIntValue();
        // getIntValue() alone would read "3x" as 3 and an empty text as 0, which is Music, so the
        // text must be digits only and not empty.
        if (! idText.containsOnly ("0123456789") || idText.isEmpty() || id < Music || id > Echo)
            continue;
        toggleKeys[(size_t) id] = keyFromText (child->getStringAttribute ("key"));
        toggleRead[(size_t) id] = true;
    }

    pads.clear();
    samples.clear();
    bool sourcesMoved = false;
    for (auto* child : root->getChildWithTagNameIterator ("Pad"))
    {
        if ((int) pads.size() >= maxPads)
            break;
        Pad pad;
        pad.name = child->getStringAttribute ("name");
        pad.source = migratePadSource (child->getStringAttribute ("source"));
        // Only a moved path asks for a save at the end; a source renamed by migratePadSource() is
        // translated on each load until some save writes it.
        if (const auto moved = sfxfolders::movedPadSource (pad.source); moved != pad.source)
            pad.source = moved, sourcesMoved = true;
        pad.key = keyFromText (child->getStringAttribute ("key"));
        const double gain = mirel::platform::numberAttribute (*child, "gain", 1.0);
        // The finite test is needed because a NaN would pass through jlimit() unchanged. A gain of
        // 3.5 becomes 2.
        pad.gain = std::isfinite (gain) ? (float) juce::jlimit (0.0, 2.0, gain) : 1.0f;
        pads.push_back (pad);
        // pads and samples must stay the same length, and both entries must exist before
        // loadPadSample() uses the index.
        samples.push_back (nullptr);
        loadPadSample ((int) pads.size() - 1);
    }

    auto usedByPad = [this] (const juce::KeyPress& key) {
        for (const auto& pad : pads)
            if (pad.key == key)
                return true;
        return false;
    };
    // The switch being checked is passed as except, so it does not clash with itself; -1 compares
    // against all six.
    auto usedBySwitch = [this] (const juce::KeyPress& key, int except) {
        for (int i = Music; i <= Echo; ++i)
            if (i != except && toggleKeys[(size_t) i] == key)
                return true;
        return false;
    };
    // Only defaults give way here; a key read from the file is kept. The test for code 0 keeps two
    // empty shortcuts from counting as a clash.
    for (int kind = Music; kind <= Echo; ++kind)
    {
        const auto key = toggleKeys[(size_t) kind];
        if (! toggleRead[(size_t) kind] && key.getKeyCode() != 0
            && (key == stopAllKey || usedBySwitch (key, kind) || usedByPad (key)))
            toggleKeys[(size_t) kind] = {};
    }
    // Runs after the switches, so it no longer sees defaults they gave up. If the file has no
    // record entry and a pad uses that default key, record ends up without a key.
    if (! recordRead && recordKey.getKeyCode() != 0
        && (recordKey == stopAllKey || usedBySwitch (recordKey, -1) || usedByPad (recordKey)))
        recordKey = {};
    // Talk comes last and yields to the record key as well.
    if (! talkRead && talkKey.getKeyCode() != 0
        && (talkKey == stopAllKey || talkKey == recordKey || usedBySwitch (talkKey, -1) || usedByPad (talkKey)))
        talkKey = {};

    publishSamples();
    if (sourcesMoved)
        save();
}

void QuickActions::save()
{
    juce::XmlElement root ("QuickControls");
    root.setAttribute ("globalHotkeys", globalHotkeys ? 1 : 0);
    root.setAttribute ("stopAll", keyText (stopAllKey));
    root.setAttribute ("record", keyText (recordKey));
    root.setAttribute ("talk", keyText (talkKey));
    root.setAttribute ("talkMusic", talkMusic);
    // A window without an area is left out, and loading then gives an empty rectangle.
    if (fxWindow.getWidth() > 0 && fxWindow.getHeight() > 0)
        root.setAttribute ("fxWindow", fxWindow.toString());
    root.setAttribute ("fxTab", fxTab);
    // All six are written, even without a key, so that a cleared shortcut does not return as its
    // default on the next load.
    for (int kind = Music; kind <= Echo; ++kind)
    {
        auto* toggle = root.createNewChildElement ("Toggle");
        toggle->setAttribute ("id", kind);
        toggle->setAttribute ("key", keyText (toggleKeys[(size_t) kind]));
    }
    // The order of the elements is the order of the pads. Only these four fields are stored;
    // missing, loading and generation belong to the running session.
    for (const auto& pad : pads)
    {
        auto* element = root.createNewChildElement ("Pad");
        element->setAttribute ("name", pad.name);
        element->setAttribute ("source", pad.source);
        element->setAttribute ("key", keyText (pad.key));
        element->setAttribute ("gain", (double) pad.gain);
    }
    // A failed write keeps the state in memory; the next save tries again.
    mirel::platform::writeFileAtomically (quickControlsFile(), root.toString());
}
