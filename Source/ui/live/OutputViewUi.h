#pragma once

#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"
#include "ui/live/OutputView.h"

#include <utility>
#include <vector>

namespace mrlive
{
class LivePreview;

// The Go live screen's children and small state. The columns' cards own the rows pointed to.
struct OutputView::Ui
{
    explicit Ui (ModernLookAndFeel& lookAndFeel);

    kit::Column leftColumn, middleColumn, rightColumn;
    kit::Btn clapButton;
    kit::Seg formatSeg;
    kit::Seg guideSeg;
    kit::Btn actionButton;
    kit::Btn fullQualityButton;
    juce::ComboBox cameraBox;

    std::vector<std::pair<juce::String, juce::String>> cameras; // {device id, name}

    VirtualCameraRow* cameraRow = nullptr;
    kit::Note* statusNote = nullptr;
    kit::Fixed* actionRow = nullptr;
    kit::ToggleRow* outputWindowRow = nullptr;
    kit::ToggleRow* exposureRow = nullptr;
    kit::ToggleRow* alignRow = nullptr;
    kit::SliderRow* offsetSlider = nullptr;
    kit::Note* cameraNote = nullptr;
    kit::Note* cameraSlowNote = nullptr;
    bool cameraSlowShown = false;
    kit::Note* vcNote = nullptr;
    kit::Note* gpuNote = nullptr;
    kit::Fixed* fullQualityRow = nullptr;
    juce::String shownGpuText;
    KeyValues* latencyRows = nullptr;
    kit::Note* syncNote = nullptr;
    kit::Note* clapNote = nullptr;
    Meter* outputFramesMeter = nullptr;
    Meter* gpuMeter = nullptr;
    Meter* cameraToAppMeter = nullptr;
    Meter* droppedMeter = nullptr;
    Meter* audioLoadMeter = nullptr;
    Meter* overloadsMeter = nullptr;
    Meter* aiMeter = nullptr;
    LivePreview* preview = nullptr;
    kit::Note* guideNote = nullptr;
    kit::Btn* guideLink = nullptr;
    int actionKind = 0; // 0 none, 2 install or repair the virtual camera, 3 try the refused camera again
    int tickCount = 0;
};
} // namespace mrlive
