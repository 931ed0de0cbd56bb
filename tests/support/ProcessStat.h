#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace mireltest
{
struct ProcessStat
{
    std::string name; // empty when the process is not there
    int parent = 0;
};

// The name and parent of process pid, from /proc/PID/stat: "pid (name) state ppid ...", where the
// name may hold spaces and parentheses. Its size reads as 0, so it is read as a stream.
inline ProcessStat processStat (int pid)
{
    ProcessStat stat;
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (in, text);
    const auto open = text.find ('('), close = text.rfind (')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return stat;
    char state = 0;
    if (std::sscanf (text.c_str() + close + 1, " %c %d", &state, &stat.parent) != 2)
        return stat;
    stat.name = text.substr (open + 1, close - open - 1);
    return stat;
}
} // namespace mireltest
