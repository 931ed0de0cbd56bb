// Gallery pages of the community page: the cards with an applied, a hovered and an unrated card,
// an empty library with a failed paste, Quick Share with and without "Undo import", a failed
// publish, and the import preview with ten changes and the sharer's levels.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "presets/PresetShareCodes.h"
#include "presets/ui/CommunityPage.h"

namespace
{
// The page on the modal card's surface, owning its processor and a library in a temporary folder.
class CommunityFrame : public juce::Component
{
public:
    CommunityFrame (ModernLookAndFeel& l, int tab, bool writable) : lf (l)
    {
        folder = juce::File::createTempFile ("mirel-gallery-community");
        if (writable)
            folder.createDirectory();
        else
            folder.replaceWithText ("x"); // a file where the folder should be: saving fails
        library = std::make_unique<CommunityLibrary> (writable ? folder : folder.getChildFile ("inner"));
        page = std::make_unique<CommunityPage> (processor, &lf, *library, tab);
        page->setTopLeftPosition (20, 20);
        addAndMakeVisible (*page);
    }

    ~CommunityFrame() override
    {
        page.reset();
        folder.deleteRecursively();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.sectionBg); }

    void pointAt (juce::Point<int> p)
    {
        page->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f,
                                           0.0f, 0.0f, 0.0f, page.get(), page.get(), juce::Time(), p.toFloat(),
                                           juce::Time(), 0, false));
    }

    // A friend's code that changes the first n sound parameters and carries two of the sharer's levels.
    juce::String friendCode (int n)
    {
        auto preset = captureSharedPreset (processor.parameters, "Bolero Night", "Lan Anh",
                                           "Warm echo for slow songs, close to the mic.");
        const auto& ids = sharedSoundParameterIds();
        for (int i = 0, changed = 0; i < ids.size() && changed < n; ++i)
        {
            auto* parameter = processor.parameters.getParameter (ids[i]);
            const auto& range = parameter->getNormalisableRange();
            const auto norm = parameter->getValue();
            const auto target = range.snapToLegalValue (range.convertFrom0to1 (norm < 0.5f ? 0.8f : 0.2f));
            if (std::abs (target - range.convertFrom0to1 (norm)) > 1.0e-3f)
            {
                preset.sound.set (ids[i], target);
                ++changed;
            }
        }
        preset.device.set ("INPUT_TRIM_DB", 4.5);
        preset.device.set ("MIC_VOLUME", 120.0);
        return exportPresetCode (preset, processor.parameters);
    }

    void importFriendCode (int n)
    {
        SharedPreset preset;
        juce::String error;
        if (importPresetCode (friendCode (n), processor.parameters, preset, error))
            CommunityPage::closeImportDialog (juce::Component::SafePointer<CommunityPage> (page.get()), true, preset);
    }

    ModernLookAndFeel& lf;
    LarimonAudioProcessor processor;
    juce::File folder;
    std::unique_ptr<CommunityLibrary> library;
    std::unique_ptr<CommunityPage> page;
};

constexpr int frameW = 900, frameH = 580;
} // namespace

MIREL_GALLERY_PAGE ("presets/community", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 0, true);
    auto& presets = frame->library->presets;
    presets[2].ratingAvg = 4.5f; // unrated 4.5: five stars
    presets[2].userRating = 0;
    presets[3].userRating = 2;
    frame->page->applyCardPreset (1);
    frame->pointAt (frame->page->getLayout().stars[4][2].getCentre());
    return frame;
}

MIREL_GALLERY_PAGE ("presets/community-many", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 0, false);
    for (int i = 0; i < 7; ++i)
    {
        PresetMeta p;
        p.id = "user_gallery" + juce::String (i);
        p.name = "Karaoke Night " + juce::String (i + 1);
        p.author = "Studio User";
        frame->library->presets.insert (frame->library->presets.begin(), p);
    }
    frame->page->selectGenre (0);
    frame->page->pageForward();
    frame->page->rateCardPreset (0, 4); // the library cannot be saved: failure pill
    return frame;
}

MIREL_GALLERY_PAGE ("presets/community-empty", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 0, true);
    frame->library->presets.clear();
    frame->page->selectGenre (2);
    juce::SystemClipboard::copyTextToClipboard ("see you at 8");
    frame->page->pasteAndPreview();
    return frame;
}

MIREL_GALLERY_PAGE ("presets/community-share", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 1, true);
    frame->page->copyPresetCode();
    return frame;
}

MIREL_GALLERY_PAGE ("presets/community-share-undo", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 1, false);
    frame->importFriendCode (4);
    frame->page->getNameField().setText ("", false);
    frame->page->getDescriptionField().setText ("Dynamic mic, small room", false);
    frame->page->stepPublishGenre (1);
    frame->page->stepPublishVoiceType (-1);
    frame->page->publishPreset(); // fails to save: back on the cards with the failure pill
    frame->page->setTab (1);
    frame->pointAt (frame->page->getLayout().undo.getCentre());
    frame->page->copyPresetJson();
    return frame;
}

MIREL_GALLERY_PAGE ("presets/community-import", frameW, frameH)
{
    auto frame = std::make_unique<CommunityFrame> (ctx.lookAndFeel, 1, true);
    auto* raw = frame.get();
    gallery::Page page (std::move (frame));
    page.afterShown = [raw] {
        juce::SystemClipboard::copyTextToClipboard (raw->friendCode (10));
        raw->page->pasteAndPreview();
    };
    return page;
}
