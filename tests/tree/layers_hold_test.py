#!/usr/bin/env python3
"""The layer check on a small tree of its own: every kind of include it must refuse is planted
there once, beside includes it must let pass, and it names exactly the planted ones."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers_hold.py")

LAYERS = """\
# layer  folder        target  stands on
base     src/base      base    -
platform src/platform  plat    base
left     src/left      left    platform
right    src/right     right   platform
top      src/top       top     left right
sim      src/sim       sim     top platform/sim
tool     tools/tool    -       left
tests    tests         -       *
"""

README = """\
# A tree

| layer | folder | stands on | what it holds |
|---|---|---|---|
| `base` | `src/base/` | - | the bottom |
| `platform` | `src/platform/` | base | Windows |
| `left` | `src/left/` | platform | one side |
| `right` | `src/right/` | platform | the other |
| `top` | `src/top/` | left, right | the program |
| `sim` | `src/sim/` | top, platform/sim | the simulation |
| `tool` | `tools/tool/` | left | a tool |
| `tests` | `tests/` | * | the tests |

More text.
"""

FILES = {
    # Allowed: its own layer, a floor, a floor's floor, system headers.
    "src/left/a.cpp": '#include "left/a.h"\n#include "platform/files.h"\n'
                      '#include "base/names.h"\n#include <string>\n',
    # A layer above, and a sibling.
    "src/left/up.cpp": '#include "top/app.h"\n#include "right/b.h"\n',
    # Not written layer/file.h.
    "src/right/bare.cpp": '#include "b.h"\n#include "../left/a.h"\n#include "/abs/x.h"\n',
    # The platform's implementations: its own files may, the simulation's layer names one.
    "src/platform/sim/files.cpp": '#include "platform/sim/machine.h"\n#include <windows.h>\n',
    "src/top/impl.cpp": '#include "platform/sim/machine.h"\n#include "platform/win32/api.h"\n',
    "src/sim/run.cpp": '#include "platform/sim/machine.h"\n#include "top/app.h"\n',
    # A Windows header above the platform; a tool's includes.
    "src/top/win.cpp": '#include <Windows.h>\n',
    "tools/tool/main.cpp": '#include "tool/x.h"\n#include "base/names.h"\n'
                           '#include "sim/run.h"\n',
    # Tests reach everything, Windows included.
    "tests/unit/t.cpp": '#include "sim/run.h"\n#include "platform/win32/api.h"\n'
                        '#include <windows.h>\n#include "tests/unit/fixture.h"\n',
    # A folder no layer holds; a file that is no source is not read.
    "src/stray/s.cpp": '#include "base/names.h"\n',
    "src/left/notes.txt": '#include "top/app.h"\n',
}

EXPECTED = [
    'src/left/up.cpp:1: left includes "top/app.h" of the layer top, which it does not stand on',
    'src/left/up.cpp:2: left includes "right/b.h" of the layer right, which it does not '
    "stand on",
    'src/right/bare.cpp:1: "b.h" is not written "layer/file.h"',
    'src/right/bare.cpp:2: "../left/a.h" is not written "layer/file.h"',
    'src/right/bare.cpp:3: "/abs/x.h" is not written "layer/file.h"',
    "src/stray/s.cpp:1: in no layer of src/layers.txt",
    'src/top/impl.cpp:1: top includes "platform/sim/machine.h", the platform\'s sim '
    "implementation, which it does not stand on",
    'src/top/impl.cpp:2: top includes "platform/win32/api.h", the platform\'s win32 '
    "implementation, which it does not stand on",
    "src/top/win.cpp:1: top includes the Windows header <Windows.h>: only the platform speaks "
    "to Windows",
    'tools/tool/main.cpp:3: tool includes "sim/run.h" of the layer sim, which it does not '
    "stand on",
]


def make_tree(folder, layers=LAYERS, readme=README, files=FILES):
    for relative, text in {"src/layers.txt": layers, "README.md": readme, **files}.items():
        path = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)


def run(folder, *arguments):
    done = subprocess.run([sys.executable, CHECK, folder, *arguments], capture_output=True,
                          text=True, check=False)
    return done.returncode, done.stdout.splitlines()


class LayersHold(unittest.TestCase):
    def test_every_planted_include_is_named_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as folder:
            make_tree(folder)
            status, findings = run(folder, "--readme", os.path.join(folder, "README.md"))
        self.assertEqual(sorted(findings), sorted(EXPECTED))
        self.assertEqual(status, 1)

    def test_a_tree_that_keeps_its_layers_passes(self):
        kept = {path: text for path, text in FILES.items()
                if path in ("src/left/a.cpp", "src/sim/run.cpp", "tests/unit/t.cpp")}
        with tempfile.TemporaryDirectory() as folder:
            make_tree(folder, files=kept)
            self.assertEqual(run(folder, "--readme", os.path.join(folder, "README.md")),
                             (0, []))

    def test_the_readme_table_follows_layers_txt(self):
        # Each way the README's list can drift from the one file it is drawn from.
        cases = [
            ("a layer's floors", README.replace("| left, right |", "| left |"),
             "README.md:9: the layer table says | top | src/top/ | left |, layers.txt "
             "| top | src/top/ | left, right |"),
            ("two layers swapped",
             README.replace("| `left` | `src/left/` | platform | one side |\n"
                            "| `right` | `src/right/` | platform | the other |",
                            "| `right` | `src/right/` | platform | the other |\n"
                            "| `left` | `src/left/` | platform | one side |"),
             "README.md:7: the layer table lists right where layers.txt has left: the table goes "
             "from the bottom up as the file does"),
            ("a layer left out", README.replace("| `right` | `src/right/` | platform | the other |\n",
                                                ""),
             "README.md:7: the layer table lacks right: | right | src/right/ | platform | ..."),
            ("a layer that is none",
             README.replace("| `tests` |", "| `extra` | `src/extra/` | - | more |\n| `tests` |"),
             "README.md:12: the layer table lists extra, which layers.txt does not"),
            ("no table", "# A tree\n", 'README.md:1: no layer table (a table whose header '
                                       'starts "| layer |")'),
        ]
        for name, readme, finding in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                make_tree(folder, readme=readme, files={})
                status, findings = run(folder, "--readme", os.path.join(folder, "README.md"))
                self.assertIn(finding, findings)
                self.assertEqual(status, 1)

    def test_a_layer_may_stand_only_on_layers_below_it(self):
        layers = LAYERS.replace("left     src/left      left    platform",
                                "left     src/left      left    platform top")
        with tempfile.TemporaryDirectory() as folder:
            make_tree(folder, layers=layers, files={})
            status, findings = run(folder)
        self.assertEqual(findings, ["src/layers.txt:4: left stands on top, which is not below it"])
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()
