#!/usr/bin/env python3
"""The relative links of Markdown texts, each checked against a folder: the
file it names must be there, inside the folder, and its #anchor must be a
heading of that file, as GitHub names headings (lower case, spaces to "-",
other punctuation dropped, a repeated name given "-1", "-2" and on).

usage: doc_links.py ROOT TEXT.md...   prints each broken link; status 1 if any
"""

import os
import re
import sys

FENCE = re.compile(r"^```.*?^```[^\n]*$", re.M | re.S)
CODE_SPAN = re.compile(r"(`+).*?\1", re.S)
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}[ \t]+(.+?)[ \t#]*$", re.M)
SCHEME = re.compile(r"^[a-z][a-z0-9+.-]*:", re.I)


def prose(text):
    """The text with its fenced blocks and code spans left out: a link
    written there is an example, not a link."""
    return CODE_SPAN.sub("", FENCE.sub("", text))


def anchor(heading):
    """GitHub's anchor of a heading's text: its HTML tags left out, the
    rest in lower case without punctuation (but "-" and "_"), spaces to "-"."""
    shown = re.sub(r"<[^>]*>", "", heading).strip().lower()
    return re.sub(r"[^\w\- ]", "", shown).replace(" ", "-")


def anchors(text):
    """The anchors of a Markdown text's headings, repeats numbered."""
    found, seen = set(), {}
    for heading in HEADING.findall(FENCE.sub("", text)):
        name = anchor(heading)
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def broken_links(root, text_path):
    """[(link, why)] of the relative links of the text at text_path that do
    not resolve inside root."""
    root = os.path.realpath(root)
    text = read_text(text_path)
    broken = []
    for link in LINK.findall(prose(text)):
        if SCHEME.match(link):
            continue
        path, _, fragment = link.partition("#")
        target = os.path.realpath(os.path.join(os.path.dirname(text_path), path)) if path else \
            os.path.realpath(text_path)
        if os.path.commonpath([root, target]) != root:
            broken.append((link, "names a file outside the tree"))
        elif not os.path.isfile(target):
            broken.append((link, "names no file"))
        elif fragment and fragment not in anchors(read_text(target)):
            broken.append((link, f"names no heading of {os.path.relpath(target, root)}"))
    return broken


def main(root, texts):
    status = 0
    for path in texts:
        for link, why in broken_links(root, path):
            print(f"{path}: the link {link} {why}")
            status = 1
    return status


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: doc_links.py ROOT TEXT.md...")
    sys.exit(main(sys.argv[1], sys.argv[2:]))
