// Gallery pages of the music key strip: the key row with and without a suggestion at three
// widths, the singers menu, and the rename and remove dialogs.

#include "Gallery.h"
#include "support/MenuWindows.h"

#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

namespace
{
// Three singers, the first the main voice.
void writeSingers (const juce::String& second)
{
    VoiceProfiles store;
    store.singers.push_back ({ "g1", juce::String::fromUTF8 ("Lan Anh"), { 55.0f, 79.0f }, { 60.0f, 74.0f }, 0 });
    store.singers.push_back ({ "g2", second, { 48.0f, 72.0f }, { 52.0f, 67.0f }, 0 });
    store.singers.push_back ({ "g3", "Minh", { 45.0f, 69.0f }, { 50.0f, 64.0f }, 0 });
    store.main = "g1";
    store.save (voiceProfilesFile());
}

struct Strip
{
    int width = 920;
    bool suggestion = true;
    int semitones = 3;
    juce::String activeId = "g1";
};

// A processor and its editor with the store above, the chosen singer active and a settled chip.
class KeyStripEditor : public juce::Component
{
public:
    explicit KeyStripEditor (const Strip& s, int cropTop = -1)
    {
        writeSingers (juce::String::fromUTF8 ("Nguyễn Thị Thanh Hương"));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer(); // keeps the suggestion set here
        processor->reloadSingers();
        processor->singerState.activeSingerId = s.activeId;
        processor->reloadSingers();
        processor->keyFit.suggestion = { s.suggestion, s.semitones };
        processor->keyFit.suggestionSource = 0;
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor,
                                                                LarimonAudioProcessorEditor::Context { true, false });
        editor->setWelcomePendingForTesting (false);
        editor->refreshPrompt();
        // Each paint is far later than the one before: the chip shows settled.
        editor->keyStrip().clock = [n = std::make_shared<double> (0.0)] { return *n += 10000.0; };
        editor->setSize (s.width, editor->getHeight());
        offset = cropTop < 0 ? 0 : editor->getLayout().keyRow.getY() - cropTop;
        addAndMakeVisible (*editor);
    }
    ~KeyStripEditor() override
    {
        editor.reset();
        processor.reset();
    }
    void resized() override { editor->setBounds (0, -offset, editor->getWidth(), editor->getHeight()); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    int offset = 0;
};

// Key rows one above the other, cropped from their editors.
class KeyRows : public juce::Component
{
public:
    explicit KeyRows (std::initializer_list<Strip> strips)
    {
        for (const auto& s : strips)
            addAndMakeVisible (rows.emplace_back (std::make_unique<KeyStripEditor> (s, 22)).get());
    }
    void resized() override
    {
        int y = 0;
        for (auto& r : rows)
        {
            r->setBounds (0, y, r->editor->getWidth(), rowHeight);
            y += rowHeight;
        }
    }
    static constexpr int rowHeight = 78;

private:
    std::vector<std::unique_ptr<KeyStripEditor>> rows;
};

gallery::Page withEditor (std::function<void (LarimonAudioProcessorEditor&)> open, bool menu, juce::String active = "g1")
{
    auto page = std::make_unique<KeyStripEditor> (Strip { 920, true, 3, active });
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] { open (*raw->editor); };
    if (menu)
        result.capture = [] { return mireltest::openMenuWindow(); };
    else
        result.capture = [raw]() -> juce::Component* {
            auto& modal = raw->editor->getModal();
            return modal.isVisible() ? &modal : nullptr;
        };
    return result;
}
} // namespace

// Wide with a suggestion (+1.5) for the main voice, wide without one, and at 760 for a long name
// (icons only) with a suggestion of -1.
MIREL_GALLERY_PAGE ("main/key-strip", 1160, 3 * KeyRows::rowHeight)
{
    return std::make_unique<KeyRows> (std::initializer_list<Strip> {
        { 1160, true, 3, "g1" }, { 1160, false, 0, "g3" }, { 760, true, -2, "g2" } });
}

MIREL_GALLERY_PAGE ("main/singers-menu", 1200, 600)
{
    // Minh, who is not the main voice, sings: every entry shows.
    return withEditor ([] (LarimonAudioProcessorEditor& e) { e.showSingersMenu ({}); }, true, "g3");
}

MIREL_GALLERY_PAGE ("main/singer-rename", 920, 476)
{
    return withEditor ([] (LarimonAudioProcessorEditor& e) { e.renameSingerDialog ("g1"); }, false);
}

MIREL_GALLERY_PAGE ("main/singer-remove", 920, 476)
{
    return withEditor ([] (LarimonAudioProcessorEditor& e) { e.confirmRemoveSinger ("g1"); }, false);
}
