// The assistant panel's host: the hooks the assistant acts through, its snapshot of the
// application and the panel docked at the window's right edge.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantPanel.h"
#include "dsp/MusicEqProfiles.h"
#include "presets/BuiltinStudioPresets.h"
#include "ui/main/LambdaUiHost.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
using SafeEditor = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

constexpr int panelWidth = assistant::AssistantController::panelWidth;
constexpr int minimumContentWidth = 760; // the narrowest the window lays out its controls in

// Indexed by the text size number, 0 to 2. applyTextSize in createAssistant maps the same words
// back, so the two must change together.
const char* const textSizeKeys[] = { "normal", "large", "extraLarge" };

juce::String currentThemeKey() { return theme::presetById (theme::ensureLoaded().current.load()).key; }

// Looks the key up among the theme presets and gives -1 for an unknown one. Callers must test for
// that before they use the id, as applyTheme and themeLabel do.
int themeIdOf (const juce::String& key)
{
    for (int id : theme::allPresetIds())
        if (theme::presetById (id).key == key)
            return id;
    return -1;
}

// Null for an empty key as well as for whatever findMusicEqProfile does not find, so callers need
// one test only.
const MusicEqProfile* profileOf (const juce::String& key)
{
    return key.isEmpty() ? nullptr : findMusicEqProfile (key);
}

// The shadow the panel casts on the content it covers when the window could not widen.
class PanelShade : public juce::Component
{
public:
    static constexpr int width = 14;
    // The shade lies over live controls, so it lets clicks through to them.
    PanelShade() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth();
        // Runs from clear at the left to 28 % black at the right, the edge that touches the panel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.28f), w, 0.0f, false));
        g.fillAll();
    }
};

juce::String parameterText (LarimonAudioProcessor& p, const char* id)
{
    auto* param = p.parameters.getParameter (id);
    return param != nullptr ? param->getCurrentValueAsText() : juce::String();
}
} // namespace

// Copies what the assistant may know of the application into a plain value. Fields whose source is
// missing or out of range keep the defaults of AppState.
assistant::AppState LarimonAudioProcessorEditor::makeAppState() const
{
    auto& p = processor;
    assistant::AppState s;
    s.version = JUCE_APPLICATION_VERSION_STRING;
    s.language = i18n::instance().english.load() ? "en" : "vi";
    s.theme = currentThemeKey();
    s.textSize = textSizeKeys[juce::jlimit (0, 2, getTextSize())];
    // Live means that the sound is going somewhere at this moment: to Mix Out or into a recording.
    s.live = p.isMixOutRunning() || mainwindow::isRecording (p);
    if (auto* preset = p.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET))
        s.studio = builtinStudioPresets[(size_t) juce::jlimit (0, numBuiltinStudioPresets - 1,
                                                                    (int) std::lround (preset->load()))]
                             .name;
    s.musicProfile = p.equaliserBands.getMusicEqProfile();
    s.musicProfileEdited = p.equaliserBands.isMusicEqProfileEdited();
    s.userPresetShown = p.parameters.state.getProperty ("userPreset").toString().isNotEmpty();
    s.changedSincePreset = p.hasChangedSincePreset();
    if (const auto* singer = mainwindow::findActiveSinger (p))
        if (singer->range.low < singer->range.high)
        {
            s.rangeLow = (int) std::lround (singer->range.low);
            s.rangeHigh = (int) std::lround (singer->range.high);
        }
    const auto scale = parameterText (p, ParamIDs::SCALE);
    // The chromatic scale has no key to name, so the field stays empty for it. Otherwise key and
    // scale are joined, as in "C Major".
    if (scale.isNotEmpty() && scale != "Chromatic")
        s.key = parameterText (p, ParamIDs::KEY) + " " + scale;
    if (auto* aiKey = p.parameters.getRawParameterValue (ParamIDs::AI_KEY))
        s.keyAuto = aiKey->load() > 0.5f;
    return s;
}

void LarimonAudioProcessorEditor::createAssistant()
{
    // Runs once, at the first showing of the panel. The plug-in gets no controller at all, which
    // is why showAssistantPanel tests the pointer after calling this.
    if (! context.application || assistantController != nullptr)
        return;
    // The hooks are stored and can be called after the window has closed, so those that act on it
    // hold this weak pointer, never a plain this.
    const SafeEditor safe (this);

    auto host = makeChild<LambdaUiHost>();
    host->getTheme = [] { return currentThemeKey(); };
    host->applyTheme = [safe] (const juce::String& key) {
        const int id = themeIdOf (key);
        if (safe != nullptr && id >= 0)
            safe->setTheme (id);
    };
    host->getTextSize = [] { return juce::String (textSizeKeys[juce::jlimit (0, 2, getTextSize())]); };
    host->applyTextSize = [safe] (const juce::String& size) {
        if (safe == nullptr)
            return;
        // Read before the size of the text changes; the callback below needs the width from before
        // that change.
        const int width = safe->getWidth();
        setTextSize (size == "normal" ? 0 : size == "large" ? 1 : 2);
        // Posted, so the width is put back after the current call has ended. The limits are read
        // at that later moment, because the old width may lie outside those now in force; the
        // height is left as it then is.
        juce::MessageManager::callAsync ([safe, width] {
            if (auto* e = safe.getComponent())
            {
                auto* c = e->getConstrainer();
                const int w = c != nullptr ? juce::jlimit (c->getMinimumWidth(), c->getMaximumWidth(), width) : width;
                e->setSize (w, e->getHeight());
            }
        });
    };
    host->getLanguage = [] { return juce::String (i18n::instance().english.load() ? "en" : "vi"); };
    // Any code other than "vi" selects English.
    host->applyLanguage = [] (const juce::String& code) { i18n::setLanguage (code != "vi"); };

    assistant::AssistantController::Callbacks hooks;
    hooks.makeAppState = [safe] { return safe != nullptr ? safe->makeAppState() : assistant::AppState(); };
    hooks.openPage = [safe] (const juce::String& id) {
        auto* e = safe.getComponent();
        if (e == nullptr)
            return;
        if (id == "eq" || id == "eq_music" || id == "eq_music_tools")
            e->openEqWindow (id == "eq" ? 1 : id == "eq_music" ? 2 : 3);
        else if (id == "tune")
            e->openTunePage();
        else if (id == "mic_setup")
            e->openMicSetup();
        else if (id == "recordings")
            e->openRecordings ({}, false);
        else if (id == "settings_audio" || id == "settings_appearance")
        {
            // The section is set before the page opens, so that the page can start on it.
            e->settingsSectionShown = id == "settings_audio" ? 0 : 1;
            e->openSettingsPage();
        }
    };
    hooks.loadStudioPreset = [safe] (int index) {
        // The hook counts presets from 0 and choosePreset from 1: index 0 becomes 1.
        if (safe != nullptr && index >= 0 && index < numBuiltinStudioPresets)
            safe->choosePreset (index + 1); // the combo sends no change for the preset it shows
    };
    hooks.savePreset = [safe] {
        if (safe != nullptr)
            safe->showSavePresetDialog ({});
    };
    hooks.openAssistantSettings = [safe] {
        if (safe != nullptr)
        {
            safe->settingsSectionShown = 3;
            safe->openSettingsPage();
        }
    };
    hooks.closePanel = [safe] {
        if (safe != nullptr)
            safe->showAssistantPanel (false);
    };
    hooks.themeLabel = [] (const juce::String& key) {
        const int id = themeIdOf (key);
        // A key that is no theme comes back as its own label, so the assistant still has a text to
        // show. The preset and music profile labels do the same.
        return id >= 0 ? TRANS (theme::presetById (id).name) : key;
    };
    hooks.glowChanged = [safe] (const juce::StringArray& ids) {
        if (safe != nullptr)
            safe->highlightChangedControls (ids);
    };
    hooks.studioPresetLabel = [] (const juce::String& name) {
        for (int i = 0; i < numBuiltinStudioPresets; ++i)
            if (name == builtinStudioPresets[(size_t) i].name)
                return mainwindow::builtInPresetName (i);
        return name;
    };
    for (const auto& profile : musicEqProfiles)
        hooks.musicProfileKeys.add (profile.id);
    hooks.loadMusicProfile = [safe] (const juce::String& key) {
        // The key is checked against the known profiles first, so an unknown or empty one leaves
        // the equaliser as it is.
        if (safe != nullptr && profileOf (key) != nullptr)
            safe->processor.equaliserBands.applyMusicEqProfile (key);
    };
    hooks.musicProfileLabel = [] (const juce::String& key) {
        const auto* profile = profileOf (key);
        return profile != nullptr ? TRANS (profile->name) : key;
    };

    // The controller gets the untranslated names and keys; the label hooks above turn them into
    // shown text when asked.
    juce::StringArray presetNames, themeKeys;
    for (const auto& preset : builtinStudioPresets)
        presetNames.add (preset.name);
    for (int id : theme::allPresetIds())
        themeKeys.add (theme::presetById (id).key);

    // Taken before release() empties the owning pointer on the next line.
    auto* hostPointer = host.get();
    // The editor keeps ownership, now under the interface type, and the controller receives the
    // plain pointer. The host therefore has to stay alive for as long as the controller uses it.
    assistantHost = ChildPtr<assistant::UiHost> (host.release(), [] (assistant::UiHost* h) { delete h; });
    assistantController = makeChild<assistant::AssistantController> (*lookAndFeel, processor.parameters,
                                                                      studioPresetParameterIds(), presetNames,
                                                                      themeKeys, std::move (hooks), hostPointer);
    // Added hidden; layoutAssistantPanel makes it visible once assistantVisible is set.
    addChildComponent (assistantController->getPanel());
}

// Opens the panel over the content at the window's present place. The controller must exist
// already. The flags come before the size and layout calls because layoutAssistantPanel decides
// from them whether the panel covers content and needs its shade.
void LarimonAudioProcessorEditor::showAssistantWithoutWidening()
{
    inputs.assistantVisible = true;
    inputs.assistantWidened = false;
    pages.assistantShift = 0;
    updateWindowSize();
    resized();
    assistantController->panelOpened();
    requestRepaint();
}

void LarimonAudioProcessorEditor::showAssistantPanel (bool show)
{
    // A repeated request stops here. Without that, a second showing would store the widened width
    // as the width before, and closing could no longer find the old one.
    if (! context.application || inputs.assistantVisible == show)
        return;
    if (show)
    {
        createAssistant();
        if (assistantController == nullptr)
            return;
        auto* top = getTopLevelComponent();
        auto* peer = top->getPeer();
        // The live tab, and an editor that is neither inside a window nor on the desktop, keep
        // their width.
        if (liveTabActive || (getParentComponent() == nullptr && ! isOnDesktop()))
            return showAssistantWithoutWidening();
        // A minimised or full-screen window has no width of its own to change.
        if (peer != nullptr && (peer->isMinimised() || peer->isFullScreen()))
            return showAssistantWithoutWidening();

        // Widened by the panel; on a screen too narrow for that, as wide as the screen with the
        // content narrower (never under its smallest width), and moved left as far as needed.
        const auto screen = top->getScreenBounds();
        const auto area = displayUserAreaFor (screen);
        // What the surrounding window adds to the editor's width. The screen area must hold both,
        // whereas setSize below takes the editor's width alone.
        const int frame = screen.getWidth() - getWidth();
        // If the panel were 360 wide, a frameless window of 1000 on a 1280 area would ask for 1360
        // and get 1280, which leaves 920 for the content, above the minimum of 760.
        const int width = juce::jmin (getWidth() + panelWidth, area.getWidth() - frame);
        if (width - panelWidth < minimumContentWidth)
            return showAssistantWithoutWidening();
        // The window stays where it is if its new right edge fits. In the example above, a window
        // at x 100 on an area from 0 to 1280 gets left 0 and an overshoot of 100. The inner jmax
        // keeps the upper limit from falling below the lower one.
        const int left = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width - frame), screen.getX());
        const int overshoot = juce::jmax (0, screen.getX() - left);

        pages.assistantShift = overshoot;
        pages.assistantWidthBefore = getWidth();
        inputs.assistantVisible = true;
        inputs.assistantWidened = true;
        // The content height and the size limits are renewed with the flags already set and before
        // setSize, so the wider window is not measured against those of the closed panel.
        contentHeight = computeContentHeight();
        updateSizeLimits();
        top->setTopLeftPosition (top->getX() - overshoot, top->getY());
        // Stored after the move, so that closing can tell whether the user has dragged the window
        // since.
        pages.assistantWindowPosition = top->getPosition();
        setSize (width, getHeight());
        // Read back rather than copied from width: closing compares against what the window really
        // took.
        pages.assistantWidthOpened = getWidth();
        assistantController->panelOpened();
        requestRepaint();
        return;
    }

    const bool widened = inputs.assistantWidened;
    inputs.assistantVisible = false;
    inputs.assistantWidened = false;
    if (assistantController != nullptr)
        assistantController->getPanel().setVisible (false);
    contentHeight = computeContentHeight();
    updateSizeLimits();
    if (widened)
    {
        // The width it had, unless the window was resized meanwhile.
        const int before = getWidth() == pages.assistantWidthOpened ? pages.assistantWidthBefore : getWidth() - panelWidth;
        setSize (juce::jlimit (760, 1440, before), getHeight());
        auto* top = getTopLevelComponent();
        // The leftward shift is undone only if the window still stands where opening put it; a
        // window the user has moved stays there.
        if (pages.assistantShift != 0 && top->getPosition() == pages.assistantWindowPosition)
            top->setTopLeftPosition (top->getX() + pages.assistantShift, top->getY());
    }
    else
    {
        resized();
    }
    pages.assistantShift = 0;
    requestRepaint();
}

void LarimonAudioProcessorEditor::closeAssistantPanel() { showAssistantPanel (false); }

void LarimonAudioProcessorEditor::layoutAssistantPanel()
{
    const int W = getWidth(), H = getHeight();
    // The panel starts below the tab bar, or below the header when there is no tab bar.
    const int T = layout.tabBar.isEmpty() ? layout.headerBar.getBottom() : layout.tabBar.getBottom();
    if (assistantController != nullptr)
    {
        auto& panel = assistantController->getPanel();
        // A window shorter than its own header gives a height of 0, not a negative one.
        panel.setBounds (W - panelWidth, T, panelWidth, juce::jmax (0, H - T));
        panel.setVisible (inputs.assistantVisible);
        const bool overContent = inputs.assistantVisible && ! inputs.assistantWidened;
        // The shade is made the first time the panel covers content, then kept and only shown or
        // hidden.
        if (overContent && pages.assistantShade == nullptr)
        {
            pages.assistantShade = std::make_unique<PanelShade>();
            addChildComponent (*pages.assistantShade);
        }
        if (pages.assistantShade != nullptr)
        {
            pages.assistantShade->setBounds (panel.getX() - PanelShade::width, T, PanelShade::width, panel.getHeight());
            pages.assistantShade->setVisible (overContent);
            if (overContent)
                pages.assistantShade->toFront (false);
        }
        // After the shade's own toFront, so the panel ends up above it.
        if (inputs.assistantVisible)
            panel.toFront (false);
    }
    if (pages.changeGlow != nullptr)
    {
        // The glow comes to the very front but ends where the panel begins, so it does not draw
        // over the assistant.
        pages.changeGlow->setBounds (0, 0, inputs.assistantVisible ? W - panelWidth : W, H);
        pages.changeGlow->toFront (false);
    }
}
