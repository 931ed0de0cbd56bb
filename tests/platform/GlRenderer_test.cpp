/*
 * Checks that the renderer name reported by OpenGL is enough to tell drawing on the processor from
 * drawing on a graphics chip.
 */
#include "platform/GlRenderer.h"

#include <gtest/gtest.h>

TEST (GlRenderer, SoftwareRasterizersAreToldFromGraphicsChips)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    // "LLVM" in the name decides nothing: the Radeon entry has it and is hardware, llvmpipe has it
    // and is software. An empty or blank name counts as software.
    for (const auto& c : { Case { "llvmpipe (LLVM 15.0.6, 256 bits)", true }, Case { "softpipe", true },
                           Case { "Software Rasterizer", true }, Case { "Mesa X11 (swrast)", true }, Case { "", true },
                           Case { "  ", true }, Case { "SWR (LLVM 11.0.0, 256 bits)", true }, Case { "GDI Generic", true },
                           Case { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
                           Case { "AMD Radeon RX 6600 (navi23, LLVM 15.0.7, DRM 3.49, 6.1.0-17-amd64)", false },
                           Case { "NVIDIA GeForce GTX 1650/PCIe/SSE2", false }, Case { "virgl (Intel UHD 620)", false } })
        EXPECT_EQ (mirel::platform::isSoftwareGlRenderer (c.renderer), c.software) << c.renderer;
}
