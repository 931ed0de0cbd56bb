#pragma once

#include "ui/ChoiceMenu.h"
#include "ui/live/ScenesView.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mrlive
{
// The tiles of the Scenes screen: the My videos add tile, the own files and the library scenes for
// the filter ("all", "mine" or a library group id). A click makes a tile the active scene's
// background; the add tile, a drop or the picker add a file to My videos.
class ScenesView::Grid : public kit::Row, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    struct Item
    {
        bool isAddTile = false;
        juce::String assetId;
        juce::String name;
        bool isMyVideo = false;
    };

    struct Geometry
    {
        int columns = 2, tileWidth = 0, tileHeight = 0;
        juce::Rectangle<int> tile (int index) const;
    };

    explicit Grid (LiveContext& context);
    ~Grid() override;

    void rebuild();
    static Geometry geometryFor (int width);
    int heightForWidth (int width) const;
    int getPreferredHeight (int width) override { return heightForWidth (width); }
    int tileIndexAt (juce::Point<int> point) const;
    void openFilePicker();

    // The shown name of an own file's path: after its last "/", without the extension.
    static juce::String nameOfPath (const juce::String& path);
    static bool hasAcceptedExtension (const juce::String& path);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    const std::vector<Item>& getItems() const { return items; }

    juce::String filter { "all" };
    int hoverIndex = -1;
    bool dragOver = false;
    std::function<void()> onDownloadTick;
    // Shows the tile menu and reports the chosen id; ChoiceMenu::show at the mouse unless replaced.
    std::function<void (const ChoiceMenu&, std::function<void (int)>)> showMenu;

private:
    void timerCallback() override;
    void paintAddTile (juce::Graphics& g, juce::Rectangle<int> r, bool hovered) const;
    void paintMediaTile (juce::Graphics& g, const Item& item, juce::Rectangle<int> r, bool hovered) const;
    void removeOwnFile (const juce::String& assetId);
    // The context's thumbnail scaled to the tile, made again when the context gives another one.
    const juce::Image& scaledThumbnail (const juce::String& assetId, const juce::Image& thumb, int w, int h) const;

    struct ScaledThumbnail
    {
        juce::Image source, scaled;
    };

    LiveContext* context;
    std::vector<Item> items;
    std::unique_ptr<juce::FileChooser> chooser;
    mutable std::map<juce::String, ScaledThumbnail> scaledThumbnails;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Grid)
    JUCE_DECLARE_NON_COPYABLE (Grid)
};
} // namespace mrlive
