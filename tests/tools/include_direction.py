#!/usr/bin/env python3
"""Checks which way the includes of Source/ run.

- Code outside a ui/ folder includes nothing that draws: no file inside a ui/ folder (but the live
  studio's model, Source/ui/live/model/, which draws nothing and whose scene record the camera
  engine reads), nor the look-and-feel (Source/ModernLookAndFeel, which the kit builds on). The
  processor's createEditor (Source/PluginProcessor.cpp including the editor's header), the
  program's entry (Source/app/) and the registrations only the program makes (Source/standalone/)
  are the only ways in.
- Source/dsp/ and Source/platform/ include only their own folder.

Prints each offending include as FILE:LINE: "INCLUDE" and exits 1 when there is one.
With --root DIR it checks the tree at DIR (the default: the checkout this script lies in).
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
EDITOR_HEADER = "Source/ui/main/PluginEditor.h"


def draws(path):
    if path.startswith("Source/ui/live/model/"):
        return False
    parts = path.split("/")
    return "ui" in parts[1:-1] or path.startswith("Source/ModernLookAndFeel.")


def resolve(root, source, name):
    for folder in (os.path.dirname(source), "Source"):
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def offences(root):
    found = []
    for folder, _, names in os.walk(os.path.join(root, "Source")):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            source = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, source, match.group(1))
                if target is None:
                    continue
                target = target.replace(os.sep, "/")
                why = None
                for own in ("Source/dsp/", "Source/platform/"):
                    if source.startswith(own) and not target.startswith(own):
                        why = "%s includes only its own folder" % own
                if why is None and not draws(source) and draws(target):
                    entry = source.startswith(("Source/app/", "Source/standalone/"))
                    create_editor = source == "Source/PluginProcessor.cpp" and target == EDITOR_HEADER
                    if not (entry or create_editor):
                        why = "code outside a ui/ folder includes drawing code"
                if why:
                    found.append('%s:%d: "%s" (%s)' % (source, number, match.group(1), why))
    return found


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if len(sys.argv) == 3 and sys.argv[1] == "--root":
        root = sys.argv[2]
    found = offences(root)
    for line in found:
        print(line)
    print("%d offending includes" % len(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
