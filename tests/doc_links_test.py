#!/usr/bin/env python3
"""The links of the project's Markdown texts all resolve, and the check of
doc_links.py finds each kind of broken link planted in a small tree.

usage: doc_links_test.py ROOT TEXT.md... [unittest options]
"""

import os
import sys
import tempfile
import unittest

import doc_links

if len(sys.argv) < 3 or not sys.argv[2].endswith(".md"):
    sys.exit("usage: doc_links_test.py ROOT TEXT.md... [unittest options]")
ROOT = sys.argv.pop(1)
TEXTS = []
while len(sys.argv) > 1 and sys.argv[1].endswith(".md"):
    TEXTS.append(sys.argv.pop(1))

# A small tree: README.md links into doc/, which links back.
TREE = {
    "README.md": "# sphere\n\n## Where to read on\n\n[the page](doc/page.md)\n",
    "doc/page.md": "# The page\n\n## How the page is tested\n\n## The `wasm` build: node, C++!\n\n"
                   "## Notes\n\n## Notes\n\n```\n## Not a heading\n```\n",
    "outside.md": "# Outside\n",
}

# (link written in doc/page.md, what the check must say of it: None for a
# link that resolves)
CASES = [
    ("../README.md", None),
    ("../README.md#where-to-read-on", None),
    ("#how-the-page-is-tested", None),
    ("page.md#the-wasm-build-node-c", None),
    ("#notes-1", None),
    ("https://example.org/missing.md", None),
    ("../README.md#where-to-read", "names no heading of README.md"),
    ("#not-a-heading", "names no heading of doc/page.md"),
    ("#notes-2", "names no heading of doc/page.md"),
    ("building.md", "names no file"),
    ("../doc", "names no file"),
    ("../../outside.md", "names a file outside the tree"),
]


class Links(unittest.TestCase):
    def test_the_texts_links_resolve(self):
        self.assertTrue(TEXTS)
        for path in TEXTS:
            with self.subTest(text=path):
                self.assertEqual(doc_links.broken_links(ROOT, path), [])

    def test_planted_links(self):
        with tempfile.TemporaryDirectory() as folder:
            root = os.path.join(folder, "tree")
            for name, text in TREE.items():
                path = os.path.join(root if name != "outside.md" else folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            page = os.path.join(root, "doc", "page.md")
            for link, why in CASES:
                with self.subTest(link=link):
                    with open(page, "w", encoding="utf-8") as f:
                        f.write(TREE["doc/page.md"] + f"\nSee [there]({link}), not `[code]({link}x)`.\n")
                    self.assertEqual(doc_links.broken_links(root, page), [] if why is None else [(link, why)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
