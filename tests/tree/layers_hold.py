#!/usr/bin/env python3
"""Holds the tree to its layers (src/layers.txt).

    layers_hold.py ROOT [--readme README]

Reads ROOT/src/layers.txt, then every C, C++ and resource source of the layers' folders, and
prints one finding a line, compiler-style ("file:line: message"), for:
  - an include not written "layer/file.h" (a bare name, a path that climbs with "..", an
    absolute path);
  - an include of a layer that the file's layer does not stand on, directly or through
    another: a layer above it, or a sibling of its own floor;
  - an include of the platform's implementations ("platform/win32/...", "platform/sim/...")
    from a layer that does not name that implementation among what it stands on;
  - a Windows header ("<windows.h>" and its family) in a layer that stands on the platform:
    only the platform's real implementation and the programs above the program (the tests,
    the stub product, the bench) speak to Windows directly;
  - a source folder that belongs to no layer;
and, with --readme, a README whose layer table does not list the layers of layers.txt, in
its order, with the same folders and the same floors.

Ends with status 0 when nothing is found, 1 otherwise, 2 when layers.txt cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
IMPLEMENTATIONS = ("platform/win32", "platform/sim")
# The Windows headers themselves, which only the real platform and programs beside the
# program include.
WINDOWS_HEADERS = {
    "windows.h", "winbase.h", "winuser.h", "winreg.h", "winnt.h", "shlobj.h", "shellapi.h",
    "objbase.h", "ole2.h", "commctrl.h", "winver.h", "wincrypt.h", "wintrust.h",
    "tlhelp32.h", "psapi.h", "shlwapi.h", "winresrc.h",
}


class Layer:
    def __init__(self, name, folder, target, floors, line):
        self.name = name
        self.folder = folder
        self.target = target
        self.floors = floors
        self.line = line


def read_layers(path):
    layers = []
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) < 4:
                raise ValueError(f"{path}:{number}: a layer needs a name, a folder, a target "
                                 "and what it stands on")
            floors = [] if fields[3:] == ["-"] else fields[3:]
            layers.append(Layer(fields[0], fields[1], fields[2], floors, number))
    return layers


def reachable(layers):
    """For each layer, the layers whose headers it may include (itself included), and the
    platform implementations it may include. '*' reaches everything."""
    by_name = {layer.name: layer for layer in layers}
    reach = {}

    def visit(name, seen):
        for floor in by_name[name].floors:
            if floor == "*":
                seen.update(by_name)
                seen.update(IMPLEMENTATIONS)
                continue
            if floor in seen:
                continue
            seen.add(floor)
            if floor in by_name:
                visit(floor, seen)

    for layer in layers:
        seen = {layer.name}
        visit(layer.name, seen)
        if layer.name == "platform":
            seen.update(IMPLEMENTATIONS)
        reach[layer.name] = seen
    return reach


def check_layers_file(layers, path):
    findings = []
    names = [layer.name for layer in layers]
    known = set(names) | set(IMPLEMENTATIONS)
    for index, layer in enumerate(layers):
        for floor in layer.floors:
            if floor == "*":
                continue
            if floor not in known:
                findings.append(f"{path}:{layer.line}: {layer.name} stands on {floor}, "
                                "which is no layer")
            elif floor in names and names.index(floor) >= index:
                findings.append(f"{path}:{layer.line}: {layer.name} stands on {floor}, "
                                "which is not below it")
    return findings


def layer_of(relative, layers):
    """The layer whose folder holds the file: the longest folder that contains it."""
    best = None
    for layer in layers:
        folder = layer.folder.rstrip("/") + "/"
        if relative.startswith(folder) and (best is None or len(folder) > len(best.folder) + 1):
            best = layer
    return best


def check_includes(root, layers):
    findings = []
    reach = reachable(layers)
    tops = sorted({layer.folder.split("/")[0] for layer in layers})
    for top in tops:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith("."))
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                layer = layer_of(relative, layers)
                if layer is None:
                    findings.append(f"{relative}:1: in no layer of src/layers.txt")
                    continue
                findings += check_file(path, relative, layer, reach[layer.name])
    return findings


def check_file(path, relative, layer, allowed):
    findings = []
    stands_on_platform = "platform" in allowed and layer.name != "platform"
    everything = "*" in layer.floors
    with open(path, encoding="latin-1") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, included = match.groups()
            where = f"{relative}:{number}"
            if bracket == "<":
                if stands_on_platform and not everything and \
                        included.lower() in WINDOWS_HEADERS:
                    findings.append(f"{where}: {layer.name} includes the Windows header "
                                    f"<{included}>: only the platform speaks to Windows")
                continue
            parts = included.split("/")
            if len(parts) < 2 or ".." in parts or included.startswith("/") or \
                    re.match(r"^[A-Za-z]:", included):
                findings.append(f'{where}: "{included}" is not written "layer/file.h"')
                continue
            target = parts[0]
            if target == "platform" and len(parts) > 2 and \
                    "/".join(parts[:2]) in IMPLEMENTATIONS:
                implementation = "/".join(parts[:2])
                if implementation not in allowed:
                    findings.append(f'{where}: {layer.name} includes "{included}", the '
                                    f"platform's {parts[1]} implementation, which it does not "
                                    "stand on")
                continue
            if target not in allowed:
                findings.append(f'{where}: {layer.name} includes "{included}" of the layer '
                                f"{target}, which it does not stand on")
    return findings


def readme_rows(readme):
    """The rows of the README's layer table: the one whose header starts "| layer |"."""
    rows = []
    inside = False
    with open(readme, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.startswith("| layer |"):
                inside = True
                continue
            if inside:
                if not line.startswith("|"):
                    break
                cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                if set(cells[0]) <= set("-: "):
                    continue
                rows.append((number, cells))
    return rows


def check_readme(readme, layers, shown):
    findings = []
    rows = readme_rows(readme)
    if not rows:
        return [f'{shown}:1: no layer table (a table whose header starts "| layer |")']

    def plain(cell):
        return cell.replace("`", "").strip()

    listed = {}
    for number, cells in rows:
        listed.setdefault(plain(cells[0]), (number, [plain(cell) for cell in cells[:3]]))
    names = [layer.name for layer in layers]
    after = rows[-1][0]
    for layer in layers:
        expected = [layer.name, layer.folder.rstrip("/") + "/",
                    ", ".join(layer.floors) if layer.floors else "-"]
        if layer.name not in listed:
            findings.append(f"{shown}:{after}: the layer table lacks {layer.name}: "
                            f"| {' | '.join(expected)} | ...")
            continue
        number, got = listed[layer.name]
        after = number
        if got != expected:
            findings.append(f"{shown}:{number}: the layer table says | {' | '.join(got)} |, "
                            f"layers.txt | {' | '.join(expected)} |")
    for name, (number, _) in listed.items():
        if name not in names:
            findings.append(f"{shown}:{number}: the layer table lists {name}, which layers.txt "
                            "does not")
    order = [plain(cells[0]) for _, cells in rows if plain(cells[0]) in names]
    expected_order = [name for name in names if name in order]
    for index, (got, expected) in enumerate(zip(order, expected_order)):
        if got != expected:
            number = listed[got][0]
            findings.append(f"{shown}:{number}: the layer table lists {got} where layers.txt "
                            f"has {expected}: the table goes from the bottom up as the file does")
            break
    return findings


def main(arguments):
    if not arguments or arguments[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if arguments else 2
    root = arguments[0]
    readme = None
    if len(arguments) == 3 and arguments[1] == "--readme":
        readme = arguments[2]
    elif len(arguments) != 1:
        print("usage: layers_hold.py ROOT [--readme README]", file=sys.stderr)
        return 2
    layers_file = os.path.join(root, "src", "layers.txt")
    try:
        layers = read_layers(layers_file)
    except (OSError, ValueError) as error:
        print(f"layers_hold.py: {error}", file=sys.stderr)
        return 2
    findings = check_layers_file(layers, "src/layers.txt")
    findings += check_includes(root, layers)
    if readme is not None:
        findings += check_readme(readme, layers, os.path.relpath(readme, root))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
