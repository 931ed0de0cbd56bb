/*
 * Passes sample blocks on to the platform's AAC sink, which the writer owns until finish or
 * destruction.
 */
#pragma once

#include "takes/export/AudioExporter.h"
#include "platform/AacFile.h"

// AAC at 192 kbit/s in an M4A file.
class M4aWriter : public AudioExporter::Writer
{
public:
    explicit M4aWriter (mirel::platform::AacSink sink) : state (std::move (sink)) {}

    bool write (const float* left, const float* right, int numSamples) override
    {
        return mirel::platform::writeAacSamples (state.get(), left, right, numSamples);
    }
    bool finish() override
    {
        const bool ok = mirel::platform::finishAacSink (state.get());
        // The sink is released even if finishing failed, and state is empty afterwards, so finish
        // has to be the last call.
        state.reset();
        return ok;
    }

private:
    mirel::platform::AacSink state;
};
