"""Checks debian/copyright-format packaging/copyright against what the program carries: every
web font in dist/fonts falls under a stanza licensing it OFL-1.1, and the licence texts in the
file are the font packages' own OFL and the project's LICENSE, word for word.

Usage: check_copyright.py COPYRIGHT DIST
"""
import fnmatch
import os
import sys


def paragraphs(text):
    """The file's paragraphs as dictionaries; a continued field keeps its lines."""
    result = []
    for block in text.strip("\n").split("\n\n"):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def licence_text(field):
    """The full text of a License field: its continuation lines, with " ." as a blank line."""
    lines = field.split("\n")[1:]
    return "\n".join("" if line.strip() == "." else line[1:] for line in lines).strip("\n")


def main(copyright_path, dist):
    root = os.path.dirname(os.path.dirname(os.path.abspath(copyright_path)))
    text = open(copyright_path, encoding="utf-8").read()
    found = paragraphs(text)
    failures = []
    if not found[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
        failures.append("the first paragraph does not name the copyright format")
    files = [p for p in found if "Files" in p]
    licences = {p["License"].split("\n")[0]: licence_text(p["License"]) for p in found if "Files" not in p and "License" in p}

    # In this format the last stanza whose pattern matches a file is the one that applies.
    for font in sorted(os.listdir(os.path.join(dist, "fonts"))):
        path = "dist/fonts/" + font
        applying = [p for p in files if any(fnmatch.fnmatchcase(path, g) for g in p["Files"].split())]
        licence = applying[-1]["License"].split("\n")[0] if applying else None
        if licence != "OFL-1.1":
            failures.append(f"{path} is licensed {licence!r} here, not OFL-1.1")

    ofl = open(os.path.join(dist, "OFL.txt"), encoding="utf-8").read()
    ofl = ofl[ofl.index("SIL OPEN FONT LICENSE Version 1.1"):].strip("\n")
    if licences.get("OFL-1.1") != ofl:
        failures.append("the OFL-1.1 text differs from the font packages' licence")
    mit = open(os.path.join(root, "LICENSE"), encoding="utf-8").read()
    mit = mit[mit.index("Permission is hereby granted"):].strip("\n")
    if licences.get("MIT") != mit:
        failures.append("the MIT text differs from LICENSE")
    for p in files:
        name = p["License"].split("\n")[0]
        if name not in licences:
            failures.append(f"{p['Files']} names the licence {name}, whose text is not in the file")

    for failure in failures:
        print(f"{copyright_path}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
