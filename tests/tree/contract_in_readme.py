#!/usr/bin/env python3
"""Holds the README to the program's outward contract (src/contract/).

    contract_in_readme.py ROOT

The exit statuses are written once, in contract::ExitStatus (src/contract/exit_status.h); the
README's table of exit statuses states them: every status with its number and name, and no
other. Every switch of src/contract/switches.h has its row in the README's table of switches.
Prints one finding a line ("file:line: message") and ends with 1 when there is any, 0 when
none, 2 when a file cannot be read.
"""

import os
import re
import sys

ENUMERATOR = re.compile(r"^\s*(\w+)\s*=\s*(\d+)\s*,")
SWITCH = re.compile(r'^inline constexpr char (\w+)\[\] = "([^"]+)";')


def statuses(header):
    found = {}
    inside = False
    with open(header, encoding="utf-8") as text:
        for line in text:
            if line.startswith("enum class ExitStatus"):
                inside = True
            elif inside and line.startswith("};"):
                break
            elif inside:
                match = ENUMERATOR.match(line)
                if match:
                    found[int(match.group(2))] = match.group(1)
    return found


def switches(header):
    with open(header, encoding="utf-8") as text:
        return [match.group(2) for match in map(SWITCH.match, text) if match]


def table(readme, header_start):
    """Rows (line number, cells) of the table whose header row starts with header_start."""
    rows = []
    inside = False
    with open(readme, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.startswith(header_start):
                inside = True
                continue
            if inside:
                if not line.startswith("|"):
                    break
                cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                if not set(cells[0]) <= set("-: "):
                    rows.append((number, cells))
    return rows


def check(root):
    readme = os.path.join(root, "README.md")
    findings = []
    enum = statuses(os.path.join(root, "src", "contract", "exit_status.h"))
    rows = table(readme, "| status | name |")
    if not rows:
        return ['README.md:1: no table of exit statuses (a header "| status | name | ...")']
    listed = {}
    for number, cells in rows:
        if not cells[0].isdigit():
            findings.append(f"README.md:{number}: {cells[0]} is not a status")
            continue
        listed[int(cells[0])] = (number, cells[1].strip("`"))
    for status, name in sorted(enum.items()):
        if status not in listed:
            findings.append(f"README.md:{rows[-1][0]}: the table of exit statuses lacks "
                            f"{status} ({name})")
        elif listed[status][1] != name:
            findings.append(f"README.md:{listed[status][0]}: status {status} is called "
                            f"{listed[status][1]} here and {name} in the program")
    for status, (number, name) in sorted(listed.items()):
        if status not in enum:
            findings.append(f"README.md:{number}: status {status} ({name}) is none the program "
                            "ends with")

    switch_rows = table(readme, "| switch |")
    documented = set()
    for _, cells in switch_rows:
        documented.update(re.findall(r"`([-/][a-z]+)", cells[0]))
    for switch in switches(os.path.join(root, "src", "contract", "switches.h")):
        if switch not in documented:
            findings.append(f"README.md:{switch_rows[-1][0] if switch_rows else 1}: the table "
                            f"of switches has no row for {switch}")
    return findings


def main(arguments):
    if len(arguments) != 1:
        print("usage: contract_in_readme.py ROOT", file=sys.stderr)
        return 2
    try:
        findings = check(arguments[0])
    except OSError as error:
        print(f"contract_in_readme.py: {error}", file=sys.stderr)
        return 2
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
