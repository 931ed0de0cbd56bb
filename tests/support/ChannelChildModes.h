#pragma once

namespace mireltest
{
// A test executable started again with MIREL_TEST_CHANNEL_CHILD set plays a child of
// spawnWithChannel instead of running tests; its descriptor 3 is the channel.
//   report        writes "fds=<open descriptors> pgid=<its group> pid=<its id> env=<MIREL_TEST_CHANNEL_ENV>"
//                 and echoes every line until "quit" or the end of the channel, then exits 0
//   ignores-quit  writes "ready" and goes on after "quit" and the end of the channel (SIGTERM ends it)
//   stubborn      the same, and ignores SIGTERM too
int runChannelChild (const char* mode);
} // namespace mireltest
