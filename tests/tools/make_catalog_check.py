#!/usr/bin/env python3
"""Checks scripts/make-catalog against the tools that read its output.

Builds the catalogue and packs twice into folders of its own and checks: both runs give the same
bytes, and the committed resources/catalog.json is what the script makes; every "sfx" digest is
what sha256sum says of resources/sounds/<id>.ogg and every "seconds" within 1 ms of soxi -D; each
pack lies under its key, with the digest and size the catalogue gives, and holds exactly its items
(as python3 -m zipfile -l lists them), whose digests and durations match their catalogue items.
With --root DIR it checks the tree at DIR. Prints each fault and exits 1 when there is one.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import zipfile

faults = []


def fault(text):
    faults.append(text)
    print("FAULT: " + text)


def sha256sum(path):
    return subprocess.run(["sha256sum", path], check=True, capture_output=True, text=True).stdout.split()[0]


def soxi_seconds(path):
    return float(subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout)


def zip_listing(path):
    out = subprocess.run([sys.executable, "-m", "zipfile", "-l", path], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    # A header line, then "name  date time  size" per entry.
    return [line.split()[0] for line in out[1:] if line.strip()]


def build(root, folder):
    catalog = os.path.join(folder, "catalog.json")
    media = os.path.join(folder, "media")
    subprocess.run([sys.executable, os.path.join(root, "scripts", "make-catalog"), "--catalog", catalog,
                    "--media", media], check=True)
    with open(catalog, "rb") as f:
        return f.read(), media


def check_sound(path, item, where):
    if sha256sum(path) != item["sha256"]:
        fault("%s: sha256 %s differs from sha256sum" % (where, item["sha256"]))
    seconds = soxi_seconds(path)
    if abs(seconds - item["seconds"]) > 0.001:
        fault("%s: seconds %r, soxi -D says %r" % (where, item["seconds"], seconds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    root = parser.parse_args().root

    with tempfile.TemporaryDirectory(prefix="mirel-catalog-") as work:
        first, media = build(root, os.path.join(work, "a"))
        second, media2 = build(root, os.path.join(work, "b"))
        if first != second:
            fault("two runs wrote different catalogues")
        with open(os.path.join(root, "resources", "catalog.json"), "rb") as f:
            if f.read() != first:
                fault("resources/catalog.json is not what scripts/make-catalog writes")
        catalog = json.loads(first.decode("utf-8"))

        if catalog.get("version") != 1792661305:
            fault("version %r" % catalog.get("version"))
        groups = [g["id"] for g in catalog["groups"]]
        if groups != ["sfx", "music", "meme"]:
            fault("groups %r" % groups)
        items = catalog["items"]
        by_id = {item["id"]: item for item in items}
        if len(items) != 63 or len(by_id) != 63:
            fault("%d items, %d ids" % (len(items), len(by_id)))
        for group in groups:
            count = sum(1 for item in items if item["group"] == group)
            if count != 21:
                fault("group %s has %d items" % (group, count))

        for item in items:
            if item["group"] != "sfx":
                continue
            if item.get("embedded") is not True or "pack" in item:
                fault("sfx item %s: embedded %r, pack %r" % (item["id"], item.get("embedded"), item.get("pack")))
            check_sound(os.path.join(root, "resources", "sounds", item["id"] + ".ogg"), item, item["id"])

        for pack in catalog["packs"]:
            where = pack["id"]
            expected_key = "pk-library/v1/packs/%s-%s.zip" % (pack["id"], pack["sha256"][:8])
            if pack["key"] != expected_key:
                fault("%s: key %s" % (where, pack["key"]))
            path = os.path.join(media, pack["key"])
            with open(path, "rb") as a, open(os.path.join(media2, pack["key"]), "rb") as b:
                if a.read() != b.read():
                    fault("%s: two runs built different zips" % where)
            if sha256sum(path) != pack["sha256"]:
                fault("%s: sha256 differs from sha256sum" % where)
            if os.path.getsize(path) != pack["bytes"]:
                fault("%s: %d bytes on disk, %d in the catalogue" % (where, os.path.getsize(path), pack["bytes"]))
            listed = zip_listing(path)
            if listed != [i + ".ogg" for i in pack["items"]]:
                fault("%s: the zip holds %r" % (where, listed))
            unpacked = os.path.join(work, "unpacked", pack["id"])
            with zipfile.ZipFile(path) as zf:
                zf.extractall(unpacked)
            for sound_id in pack["items"]:
                item = by_id.get(sound_id)
                if item is None or item["pack"] != pack["id"] or item["group"] != pack["group"]:
                    fault("%s: %s has no item of this pack and group" % (where, sound_id))
                    continue
                check_sound(os.path.join(unpacked, sound_id + ".ogg"), item, "%s/%s" % (where, sound_id))

    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
