#pragma once

namespace mireltest
{
// A test executable started again with MIREL_TEST_CHANNEL_CHILD set plays a child of
// spawnWithChannel instead of running tests; its descriptor 3 is the channel.
//   report        writes "fds=<open descriptors> pgid=<its group> pid=<its id> env=<MIREL_TEST_CHANNEL_ENV>"
//                 and echoes every line until "quit" or the end of the channel, then exits 0
//   burst         writes MIREL_TEST_CHANNEL_LINES (default 10,000) lines "n=<i>" in bursts, then
//                 "done", then echoes as report does
//   junk          writes malformed, binary and empty lines, then "after", then echoes
//   long-line     writes "before" and then 9 MiB without an end of line, then echoes
//   deaf          writes "ready" and never reads (SIGTERM ends it)
//   ignores-quit  writes "ready" and goes on after "quit" and the end of the channel (SIGTERM ends it)
//   stubborn      the same, and ignores SIGTERM too
int runChannelChild (const char* mode);
} // namespace mireltest
