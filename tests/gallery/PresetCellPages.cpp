// Gallery pages of the main window's preset cell: the cell in its states, the preset picker fed
// by the window with every group, the actions menu, the described mode menus and the dialogs of
// the user's own presets.

#include "Gallery.h"
#include "support/MenuWindows.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetReference.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/UserPresets.h"
#include "ui/main/PluginEditor.h"

namespace
{
using Editor = LarimonAudioProcessorEditor;

UserPreset userPreset (const juce::String& name, double tune, double reverb, double echo)
{
    UserPreset p { name, {} };
    p.values.set (ParamIDs::AUTOTUNE_AMOUNT, tune);
    p.values.set (ParamIDs::REVERB_MIX, reverb);
    p.values.set (ParamIDs::ECHO_MIX, echo);
    return p;
}

// The stores and catalogue every page starts from: two user presets (one a Vietnamese name of two lines
// with stacked marks), one online preset, stars.
void writeStores (LarimonAudioProcessor& p)
{
    saveUserPresets ({ userPreset ("Karaoke night", 60, 30, 10), userPreset (juce::String::fromUTF8 ("Ng\xe1\xba\xabu h\xe1\xbb\xa9ng \xc4\x91\xc3\xaam m\xc6\xb0" "a \xe1\xbb\x9f Hu\xe1\xba\xbf"), 0, 45, 0) },
                     userPresetsFile());
    saveFavorites ({ "mirel:Live Stream", "user:Karaoke night", "online:warm-night" }, presetFavoritesFile());
    auto c = serverpresets::Catalog::fresh();
    c.rev = 3;
    serverpresets::OnlinePreset o;
    o.key = "warm-night";
    o.nameEn = "Warm Night";
    o.nameVi = juce::String::fromUTF8 ("\xc4\x90\xc3\xaam \xe1\xba\xa5m");
    o.descriptionEn = "Close and soft, a short plate";
    o.descriptionVi = juce::String::fromUTF8 ("G\xe1\xba\xa7n v\xc3\xa0 m\xe1\xbb\x81m, plate ng\xe1\xba\xafn");
    o.values = c.builtins[0].values;
    c.online.push_back (o);
    p.studioPresets->publish (c);
}

class PresetCellPage : public juce::Component
{
public:
    PresetCellPage (int width, std::function<void (LarimonAudioProcessor&, Editor&)> setUp)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        writeStores (*processor);
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->setWelcomePendingForTesting (false);
        editor->refreshPrompt();
        editor->setSize (width, editor->getHeight());
        editor->refreshPresetSources (true);
        if (setUp)
            setUp (*processor, *editor);
        editor->syncPresetSelection();
        addAndMakeVisible (*editor);
    }
    ~PresetCellPage() override
    {
        editor.reset();
        processor.reset();
    }
    void resized() override { editor->setBounds (0, 0, editor->getWidth(), editor->getHeight()); }
    Editor& getEditor() { return *editor; }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

void moveReverb (LarimonAudioProcessor& p)
{
    auto* param = p.parameters.getParameter (ParamIDs::REVERB_MIX);
    param->setValueNotifyingHost (param->convertTo0to1 (p.parameters.getRawParameterValue (ParamIDs::REVERB_MIX)->load() + 9.0f));
}

gallery::Page cellPage (int width, std::function<void (LarimonAudioProcessor&, Editor&)> setUp)
{
    return std::make_unique<PresetCellPage> (width, std::move (setUp));
}

// A page whose window opens something once shown; the capture is a menu or the modal.
gallery::Page openedPage (int width, std::function<void (LarimonAudioProcessor&, Editor&)> setUp,
                          std::function<void (Editor&)> action, bool menu, bool modal = true)
{
    auto page = std::make_unique<PresetCellPage> (width, std::move (setUp));
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, action] { action (raw->getEditor()); };
    if (menu)
        result.capture = [] { return mireltest::openMenuWindow(); };
    else if (modal)
        result.capture = [raw]() -> juce::Component* {
            auto& modal = raw->getEditor().getModal();
            return modal.isVisible() ? &modal : nullptr;
        };
    return result;
}

// The mode combos are hidden value holders: the menu drops from the voice-colour row here.
void openModeMenu (Editor& e, int which)
{
    auto& combo = e.getModeCombo (which);
    combo.setBounds (e.getLayout().voiceChoiceCells[1].withY (e.getLayout().knobCard.getY() + 8));
    combo.showPopup();
}

void useUserPreset (LarimonAudioProcessor& p, Editor& e)
{
    e.choosePreset (1001);
    juce::ignoreUnused (p);
}
} // namespace

// The cell: a starred built-in; a user preset with a change ("Save"); a narrow window with the
// icon-only "Save" and no star; a user preset deleted elsewhere; a long name on two lines.
MIREL_GALLERY_PAGE ("preset-cell/cell-built-in", 920, 476)
{
    return cellPage (920, [] (LarimonAudioProcessor& p, Editor& e) {
        auto* param = p.parameters.getParameter (ParamIDs::STUDIO_PRESET);
        param->setValueNotifyingHost (param->convertTo0to1 (4.0f));
        e.choosePreset (5);
    });
}
MIREL_GALLERY_PAGE ("preset-cell/cell-changed", 920, 476)
{
    return cellPage (920, [] (LarimonAudioProcessor& p, Editor& e) {
        useUserPreset (p, e);
        moveReverb (p);
    });
}
MIREL_GALLERY_PAGE ("preset-cell/cell-changed-narrow", 760, 476)
{
    return cellPage (760, [] (LarimonAudioProcessor& p, Editor& e) {
        useUserPreset (p, e);
        moveReverb (p);
    });
}
MIREL_GALLERY_PAGE ("preset-cell/cell-missing-user-preset", 920, 476)
{
    return cellPage (920, [] (LarimonAudioProcessor& p, Editor&) { setUserPresetReference (p, "Deleted elsewhere"); });
}
MIREL_GALLERY_PAGE ("preset-cell/cell-long-name", 760, 476)
{
    return cellPage (760, [] (LarimonAudioProcessor&, Editor& e) { e.choosePreset (1002); });
}

// The picker with the built-in, folk, online and user groups and the favourites.
MIREL_GALLERY_PAGE ("preset-cell/picker", 920, 476)
{
    return openedPage (920, useUserPreset, [] (Editor& e) { e.getPresetCombo().showPopup(); }, false, false);
}

// The actions menu while a user preset is selected, and while a built-in one is.
MIREL_GALLERY_PAGE ("preset-cell/actions-menu", 920, 476)
{
    return openedPage (920, useUserPreset, [] (Editor& e) { e.showPresetActions(); }, true);
}
MIREL_GALLERY_PAGE ("preset-cell/actions-menu-built-in", 920, 476)
{
    return openedPage (920, {}, [] (Editor& e) { e.showPresetActions(); }, true);
}

// The four mode menus with their descriptions.
MIREL_GALLERY_PAGE ("preset-cell/tune-mode-menu", 920, 560)
{
    return openedPage (920, {}, [] (Editor& e) { openModeMenu (e, 0); }, true);
}
MIREL_GALLERY_PAGE ("preset-cell/eq-preset-menu", 920, 560)
{
    return openedPage (920, {}, [] (Editor& e) { openModeMenu (e, 1); }, true);
}
MIREL_GALLERY_PAGE ("preset-cell/comp-mode-menu", 920, 560)
{
    return openedPage (920, {}, [] (Editor& e) { openModeMenu (e, 2); }, true);
}
MIREL_GALLERY_PAGE ("preset-cell/reverb-type-menu", 920, 560)
{
    return openedPage (920, {}, [] (Editor& e) { openModeMenu (e, 3); }, true);
}

// The dialogs of the user's own presets.
MIREL_GALLERY_PAGE ("preset-cell/save-dialog", 920, 476)
{
    return openedPage (920, {}, [] (Editor& e) { e.showSavePresetDialog ({}); }, false);
}
MIREL_GALLERY_PAGE ("preset-cell/rename-dialog", 920, 476)
{
    return openedPage (920, useUserPreset, [] (Editor& e) { e.showRenamePresetDialog ({}, {}); }, false);
}
MIREL_GALLERY_PAGE ("preset-cell/replace-dialog", 920, 476)
{
    return openedPage (920, useUserPreset, [] (Editor& e) { e.saveUserPresetNamed ("karaoke NIGHT", false); }, false);
}
MIREL_GALLERY_PAGE ("preset-cell/delete-dialog", 920, 476)
{
    return openedPage (920, useUserPreset, [] (Editor& e) { e.confirmDeletePreset ({}); }, false);
}
