#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace mireltest
{
// Writes a zip with Python's zipfile from a JSON list of entries: {"name", "text"} (stored),
// {"name", "zeros": n, "deflate": true}, {"name", "link": target} (a symbolic link), {"name",
// "path": file} (that file's bytes), and
// "statedSize": n to write that uncompressed size into both headers in place of the true one.
inline juce::File makeZip (const juce::File& zip, const juce::String& entriesJson)
{
    static const char* const script = R"PY(
import json, struct, sys, zipfile
out, entries = sys.argv[1], json.loads(sys.argv[2])
with zipfile.ZipFile(out, "w") as z:
    for e in entries:
        info = zipfile.ZipInfo(e["name"], date_time=(2026, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED if e.get("deflate") else zipfile.ZIP_STORED
        if "link" in e:
            info.external_attr = 0o120777 << 16
            data = e["link"].encode()
        else:
            info.external_attr = 0o100644 << 16
            data = e["text"].encode() if "text" in e else open(e["path"], "rb").read() if "path" in e else bytes(e.get("zeros", 0))
        z.writestr(info, data)
raw = bytearray(open(out, "rb").read())
with zipfile.ZipFile(out) as z:
    infos = z.infolist()
central = [i for i in range(len(raw) - 3) if raw[i:i + 4] == b"PK\x01\x02"]
for index, e in enumerate(entries):
    if "statedSize" in e:
        struct.pack_into("<I", raw, infos[index].header_offset + 22, e["statedSize"])
        struct.pack_into("<I", raw, central[index] + 24, e["statedSize"])
open(out, "wb").write(bytes(raw))
)PY";
    juce::ChildProcess python;
    EXPECT_TRUE (python.start (juce::StringArray { "python3", "-c", script, zip.getFullPathName(), entriesJson }));
    const auto output = python.readAllProcessOutput();
    EXPECT_EQ (python.getExitCode(), 0u) << output;
    return zip;
}
} // namespace mireltest
