#pragma once

// The line protocol of the stand-in programs the browser tests drive: one command a line, the word
// before the first space and the rest.
#include <istream>
#include <string>

namespace mireltest
{
struct CommandLine
{
    std::string command, rest;
};

// False at the end of the input.
inline bool readCommand (std::istream& in, CommandLine& line)
{
    std::string text;
    if (! std::getline (in, text))
        return false;
    const auto space = text.find (' ');
    line.command = text.substr (0, space);
    line.rest = space == std::string::npos ? std::string() : text.substr (space + 1);
    return true;
}
} // namespace mireltest
