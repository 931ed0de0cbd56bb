// The ambient effects page of the Properties column: the effect grid, the notes on what this
// computer can draw, and one section per active effect.
#include "ui/live/EditView.h"

#include "GlobalHotkeys.h"
#include "camera/AmbientState.h"
#include "ui/StudioToast.h"
#include "ui/live/EditViewParts.h"
#include "ui/live/EffectWidgets.h"

namespace mrlive
{
namespace
{
// Names Ctrl+Alt+F for both the hidden notice and the shortcut note, so the two texts agree.
juce::String effectsShortcutText()
{
    const auto ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
    return hotkeyDisplayText (juce::KeyPress ('F', juce::ModifierKeys (ctrlAlt), 0));
}
} // namespace

// Gives 0 to 1073741823, which also fits a signed int, so the cast changes no value.
juce::uint32 freshAmbientSeed()
{
    return (juce::uint32) juce::Random::getSystemRandom().nextInt (1 << 30);
}

// The first matching case wins, so the order ranks the reasons. With ambientTierLevel 2 and
// ambientLevel 2 the text says the computer is not fast enough; with 1 and 2 it says the effects
// were turned off because it was busy. The second value is true for that busy case alone. An empty
// notice means there is nothing to tell.
AmbientNotice ambientNoticeFor (const mrcam::EngineStatus& status)
{
    if (! status.ambientShaders)
        return { TRANS ("This computer cannot draw the ambient effects yet. The picture runs as usual without them."),
                 false };
    if (status.ambientTierLevel >= 2)
        return { TRANS ("This computer is not fast enough for the ambient effects, so Mirel keeps them off and the "
                        "live picture smooth."),
                 false };
    if (status.ambientLevel > 1)
        return { TRANS ("The effects were turned off because this computer was busy."), true };
    if (status.ambientTierLevel == 1 || status.ambientLevel == 1)
        return { TRANS ("This computer runs the effects lighter (fewer particles) to keep the picture smooth."), false };
    if (status.ambientHidden)
        return { TRANS ("Hidden for now. Press %k to show them again.").replace ("%k", effectsShortcutText()), false };
    return {};
}

bool ambientMaskHintShown (const mrcam::SceneSettings& scene)
{
    // No hint on a stage, where the page has no depth choice, nor when the scene already has a
    // cutout.
    if (scene.mode == 1 || scene.hasCutout())
        return false;
    // One active effect that is not wholly over the picture is enough: depths over and background
    // give true, over and over give false.
    for (const auto& effect : mrcam::activeAmbientEffects (scene))
        if (effect.depth != mrcam::AmbientDepth::over)
            return true;
    return false;
}

juce::String effectsShortcutNote (bool wanted, bool failed)
{
    auto text = TRANS ("%k hides / shows the effects and the spectrum while live.").replace ("%k", effectsShortcutText());
    // A failed shortcut is mentioned only while it is wanted; otherwise the plain text stands.
    if (wanted && failed)
        text << " " << TRANS ("Another app is using this shortcut now.");
    return text;
}

// Finds the scene's own entry, so writing to the result edits the scene. The reference holds only
// until the list changes, so callers look the effect up again at each use instead of keeping it.
mrcam::AmbientSettings& EditView::ambientEffect (mrcam::AmbientType type)
{
    for (auto& effect : scene().ambient)
        if (effect.type == type)
            return effect;
    // A control may outlive its effect until the page is rebuilt. It then reads defaults and its
    // writes go nowhere; resetting the spare at each miss keeps one control's value from showing
    // in another.
    spareEffect = {};
    return spareEffect;
}

void EditView::buildAmbientPage()
{
    ui->propertiesColumn.setTitle (TRANS ("Ambient effects"));
    auto& lf = context->lookAndFeel;
    auto& choose = addSection (TRANS ("Choose up to two"), false);
    auto* grid = choose.add (std::make_unique<EffectGrid> (*context));
    // The grid's handler may be called when the view is gone, so it asks for the view first.
    juce::Component::SafePointer<EditView> safe (this);
    grid->onPick = [safe] (mrcam::AmbientType type) {
        if (auto* view = safe.getComponent())
            view->toggleAmbientEffect (type);
    };
    // Made empty here and kept in ui, so the text can be set later without building the page
    // again. The same goes for the shortcut note below.
    ui->ambientNotice = addNote (choose, {});
    ui->ambientNotice->setTextColour (lf.palette.caution);

    auto* turnOn = choose.add (std::make_unique<kit::Fixed> (30));
    auto* turnOnButton = turnOn->own (std::make_unique<kit::Btn> (lf, 51, TRANS ("Turn on again"), 0));
    auto* lc = context;
    turnOnButton->onClick = [lc] {
        // The engine is looked up at the click, not when the page is built, and may be missing;
        // the click then does nothing.
        if (lc->engine != nullptr)
            lc->engine->resumeAmbientEffects();
    };
    turnOn->onLayout = [turnOnButton] (juce::Rectangle<int> area) {
        turnOnButton->setBounds (area.withWidth (juce::jmax (0, turnOnButton->getIdealWidth())));
    };
    ui->turnOnAgainRow = turnOn;
    ui->maskHint = addNote (choose, TRANS ("The part under the camera shows only where the background is removed (Mask)."));
    ui->shortcutNotes.push_back (addNote (choose, {}));

    // Sections exist for active effects only, which is why switching one on or off must rebuild
    // the page.
    for (const auto& effect : mrcam::activeAmbientEffects (scene()))
        addAmbientSection (effect.type);
}

// Builds the controls for one effect. Which ones appear depends on its type, its depth, its song
// setting and the scene's mode, so the choices that change this ask for a rebuild. The controls
// hold the type rather than a reference to the effect, whose place in memory can change when the
// list grows.
void EditView::addAmbientSection (mrcam::AmbientType type)
{
    const auto& preset = mrcam::ambientPresetForType ((int) type);
    auto* lc = context;
    const bool stage = scene().mode == 1;
    auto& section = addSection (TRANS (preset.title), true);
    // The section's own heading carries the title; the icon heading replaces it.
    section.clear();
    section.add (std::make_unique<kit::Heading> (context->lookAndFeel, TRANS (preset.title), ambientIcon (type), true));
    addNote (section, TRANS (preset.description));

    auto effect = [this, type]() -> mrcam::AmbientSettings& { return ambientEffect (type); };
    juce::Component::SafePointer<EditView> safe (this);
    if (stage)
        addNote (section, TRANS ("On a stage the effects are drawn over the picture."));
    else
    {
        auto* depth = addChoice (section, TRANS ("Depth"),
                                 { TRANS ("With depth"), TRANS ("Over the whole frame"), TRANS ("Only on the background") });
        // The view is checked before effect is called, because effect reaches the scene through
        // this view. The index is limited to 0 to 2 before the cast, so the labels above must
        // stand in the order of the AmbientDepth values.
        depth->onClick = [safe, effect, lc] (int index) {
            if (safe == nullptr)
                return;
            effect().depth = (mrcam::AmbientDepth) juce::jlimit (0, 2, index);
            lc->sceneEdited();
            // The slider for keeping the camera clear comes and goes with the depth, so new values
            // alone would not be enough.
            safe->requestRebuild();
        };
        ui->choices.push_back ({ depth, [effect] { return (int) effect().depth; } });
    }
    if (type != mrcam::AmbientType::lightLeak)
        addSlider (section, TRANS ("Density"), 0.0, 1.0, 0.05, 2, [effect]() -> float& { return effect().density; });
    addSlider (section, TRANS ("Speed"), 0.0, 2.0, 0.05, 3, [effect]() -> float& { return effect().speed; });
    addSlider (section, TRANS ("Size"), 0.0, 1.0, 0.05, 2, [effect]() -> float& { return effect().size; });
    if (preset.windApplies)
        addSlider (section, TRANS ("Wind"), -1.0, 1.0, 0.05, 4, [effect]() -> float& { return effect().wind; });
    addSlider (section, TRANS ("Strength"), 0.0, 1.0, 0.05, 2, [effect]() -> float& { return effect().opacity; });
    // An effect only on the background has no such slider, except on a stage, where effects are
    // drawn over the picture whatever depth is stored.
    if (stage || effect().depth != mrcam::AmbientDepth::background)
        addSlider (section, TRANS ("Keep the camera clear"), 0.0, 1.0, 0.05, 2,
                   [effect]() -> float& { return effect().cameraClear; });

    section.add (std::make_unique<kit::Note> (context->lookAndFeel, "**" + TRANS ("Colour") + "**", 12.0f));
    const auto colours = preset.swatches;
    auto* swatches = section.add (std::make_unique<Swatches> (*context, true, colours));
    swatches->customColour = effect().colour;
    swatches->onPick = [effect, lc] (int index, juce::Colour colour) {
        // Index 0 means the automatic colour. The stored colour is left alone then: after picking
        // a colour and going back to automatic, that colour is still in the effect and is offered
        // as the custom one when the page is next built.
        effect().autoColour = index == 0;
        if (index > 0)
            effect().colour = colour;
        lc->sceneEdited();
    };
    ui->swatches.push_back ({ swatches, [effect, colours] {
                                 return effect().autoColour ? 0 : Swatches::indexOf (effect().colour, colours);
                             } });

    auto* react = addChoice (section, TRANS ("Follow the song"), { TRANS ("No"), TRANS ("With the voice"), TRANS ("With the beat") });
    react->onClick = [safe, effect, lc] (int index) {
        if (safe == nullptr)
            return;
        effect().react = (mrcam::AmbientReact) juce::jlimit (0, 2, index);
        lc->sceneEdited();
        // The amount slider below exists only while the effect follows something, so the page must
        // be built again.
        safe->requestRebuild();
    };
    ui->choices.push_back ({ react, [effect] { return (int) effect().react; } });
    if (effect().react != mrcam::AmbientReact::none)
        addSlider (section, TRANS ("How much"), 0.0, 1.0, 0.05, 2, [effect]() -> float& { return effect().reactAmount; });

    auto buttons = addTwoButtonRow (
        section, 88, TRANS ("Shuffle"), [this, type] { shuffleAmbientEffect (type); }, 107, TRANS ("Reset"),
        [this, type] { resetAmbientEffect (type); });
    buttons.first->setTooltip (TRANS ("Another layout of the same effect"));
}

// Switching an effect off keeps its entry, so its settings are still there when it is switched on
// again. A type the scene has never had gets a new entry from its preset with a fresh seed.
void EditView::toggleAmbientEffect (mrcam::AmbientType type)
{
    auto& effects = scene().ambient;
    mrcam::AmbientSettings* found = nullptr;
    for (auto& effect : effects)
        if (effect.type == type)
        {
            found = &effect;
            break;
        }
    if (found != nullptr && found->enabled)
        found->enabled = false;
    else
    {
        // Active effects are counted, not stored entries: a scene with three entries and one
        // active may still switch another on. At two, the toast appears and the method leaves
        // before the scene is changed or reported as edited.
        if (mrcam::activeAmbientEffects (scene()).size() >= 2)
        {
            StudioToast::show (StudioToast::headsUp, TRANS ("Up to two effects per scene"), TRANS ("Turn one effect off first."), 3600,
                               context->toastAnchor);
            return;
        }
        if (found != nullptr)
            found->enabled = true;
        else
            effects.push_back (mrcam::ambientEffectFromPreset (type, freshAmbientSeed()));
    }
    context->sceneEdited();
    requestRebuild();
}

void EditView::shuffleAmbientEffect (mrcam::AmbientType type)
{
    // Only the seed changes. No control on the page shows it, so no rebuild is needed.
    ambientEffect (type).seed = freshAmbientSeed();
    context->sceneEdited();
}

void EditView::resetAmbientEffect (mrcam::AmbientType type)
{
    auto& effect = ambientEffect (type);
    // The effect's seed goes into the preset, so the layout stays and only the settings return to
    // their defaults. Extra and the enabled state are carried over before the whole entry is
    // replaced: without the latter, a reset could switch the effect on or off.
    auto fresh = mrcam::ambientEffectFromPreset (type, effect.seed);
    fresh.extra = effect.extra;
    fresh.enabled = effect.enabled;
    effect = std::move (fresh);
    context->sceneEdited();
    // Depth and song setting may have gone back to other values, which changes the set of
    // controls.
    requestRebuild();
}
} // namespace mrlive
