/*
 * Checks how a record of graphics capabilities turns into feature switches and the sentences shown
 * beside them. describeLivestreamSupport takes that record and whether the stage can be drawn. The
 * language is a setting shared by the whole process: true gives the English texts, false the
 * Vietnamese ones, so each test sets it before asking for a text.
 */
#include "camera/LivestreamSupport.h"
#include "I18n.h"

#include <gtest/gtest.h>

using mrcam::describeLivestreamSupport;
using mrcam::GpuCaps;

TEST (LivestreamSupport, WhatTheCapabilityRecordAllows)
{
    i18n::applyTranslation (true);
    const juce::String aiNote = "AI background removal is not available on this computer yet. The drawn areas are used.";

    // No GPU: everything off, one reason; the name in use or that there is no driver.
    GpuCaps none;
    none.isX64 = true;
    // Without a GPU the stage flag changes nothing: the livestream reason stands alone and no
    // second text repeats the cause.
    for (const bool stage : { true, false })
    {
        const auto s = describeLivestreamSupport (none, stage);
        EXPECT_FALSE (s.livestream || s.virtualCamera || s.aiCutout || s.stage);
        EXPECT_EQ (s.livestreamReason, "Livestream: needs a graphics card with OpenGL 4.3 (in use: no graphics driver)");
        EXPECT_TRUE (s.virtualCameraNote.isEmpty() && s.aiNote.isEmpty() && s.stageTitle.isEmpty() && s.stageReason.isEmpty());
    }
    GpuCaps software = none;
    // A renderer name doesn't make a GPU. gpuReady is still false, so the name only replaces "no
    // graphics driver" in the reason.
    software.gpuName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    software.personSegmentation = true;
    EXPECT_EQ (describeLivestreamSupport (software, true).livestreamReason,
               "Livestream: needs a graphics card with OpenGL 4.3 (in use: llvmpipe (LLVM 15.0.6, 256 bits))");

    // A GPU: the virtual camera on every machine without a note; no segmentation on Linux.
    for (const auto& [x64, arm64] : { std::pair { true, false }, std::pair { false, true }, std::pair { false, false } })
    {
        GpuCaps gpu;
        gpu.gpuReady = true;
        gpu.gpuName = "AMD Radeon RX 6600";
        gpu.isX64 = x64;
        gpu.isArm64 = arm64;
        const auto s = describeLivestreamSupport (gpu, true);
        EXPECT_TRUE (s.livestream && s.virtualCamera && s.stage) << x64 << arm64;
        EXPECT_FALSE (s.aiCutout);
        EXPECT_EQ (s.aiNote, aiNote);
        EXPECT_TRUE (s.livestreamReason.isEmpty() && s.virtualCameraNote.isEmpty() && s.stageTitle.isEmpty()
                     && s.stageReason.isEmpty());

        // Losing the stage costs only the stage: livestream and virtual camera stay on, and the
        // title and reason are filled in.
        const auto noStage = describeLivestreamSupport (gpu, false);
        EXPECT_TRUE (noStage.livestream && noStage.virtualCamera);
        EXPECT_FALSE (noStage.stage);
        EXPECT_EQ (noStage.stageTitle, "Stage mode is not available");
        EXPECT_EQ (noStage.stageReason, "The graphics of this computer cannot draw the stage. The scene is shown as a normal one.");
    }

    // A segmenter, were there one, leaves AI removal on with no note.
    GpuCaps withAi;
    // No name or processor type is set, so these two flags alone decide.
    withAi.gpuReady = withAi.personSegmentation = true;
    const auto s = describeLivestreamSupport (withAi, true);
    EXPECT_TRUE (s.aiCutout && s.stage);
    EXPECT_TRUE (s.aiNote.isEmpty());
}

TEST (LivestreamSupport, TextsAreTranslatedBeforeTheNameGoesIn)
{
    i18n::applyTranslation (false);
    GpuCaps none;
    const auto s = describeLivestreamSupport (none, false);
    EXPECT_EQ (s.livestreamReason,
               juce::String::fromUTF8 ("Livestream: cần card đồ họa hỗ trợ OpenGL 4.3 (đang dùng: không có trình điều khiển đồ họa)"));
    // The percent signs must come through unchanged. If the name were put in before the lookup,
    // the sentence would not be found; if it were read as a format, "%g" would be taken for a
    // placeholder.
    none.gpuName = "100% llvmpipe %g";
    EXPECT_EQ (describeLivestreamSupport (none, false).livestreamReason,
               juce::String::fromUTF8 ("Livestream: cần card đồ họa hỗ trợ OpenGL 4.3 (đang dùng: 100% llvmpipe %g)"));

    GpuCaps gpu;
    gpu.gpuReady = true;
    const auto t = describeLivestreamSupport (gpu, false);
    EXPECT_EQ (t.stageTitle, juce::String::fromUTF8 ("Không dùng được chế độ sân khấu"));
    // Only the start is compared, enough to show that the note was translated.
    EXPECT_TRUE (t.aiNote.startsWith (juce::String::fromUTF8 ("Máy tính này")));
    // The language outlives this test, so English is set again for whatever runs next.
    i18n::applyTranslation (true);
}
