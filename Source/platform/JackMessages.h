#pragma once

namespace mirel::platform
{
// Keeps libjack from printing its "cannot connect to server" lines when no JACK server runs.
// Call before anything looks for JACK devices.
void silenceJackMessages();
} // namespace mirel::platform
