#!/usr/bin/env python3
"""pvpack on every example of docs/packaging.md and on a table of broken packages: each
command ends with its documented status, and without a report of a sanitizer (the sanitize
build runs this under AddressSanitizer and UndefinedBehaviorSanitizer).

The examples are read from the guide itself: every "$ pvpack ..." line of a code block, with
the output shown below it. A lint example's findings (file, line, severity, code) and a plan
example's line fates must all appear in what pvpack prints; "..." in the guide leaves the
rest out. The folders the examples name are made here: build/win32/package is the sample
package with stand-ins for its programs, Broken is made from what its example reports, and
Pictorva-6.10 is the sample's earlier version. A time-stamp server is not reached from a test:
--timestamp is left out.

    pvpack_examples.py PVPACK GUIDE SAMPLE_PACKAGE_FILES MAKE_TEST_EXTRACTOR
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "terminate called", "Assertion")
VERSION_6_20 = b"MZ\xbd\x04\xef\xfe\x00\x00\x01\x00\x14\x00\x06\x00\x00\x00\x00\x00"
VERSION_6_10_0_5 = b"MZ\xbd\x04\xef\xfe\x00\x00\x01\x00\x0a\x00\x06\x00\x05\x00\x00\x00"

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sample_package(files, folder, version=VERSION_6_20):
    """package/files with CR LF line ends and stand-ins for the Windows build's programs."""
    for base, _, names in os.walk(files):
        for name in names:
            data = read(os.path.join(base, name)).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            write(os.path.join(folder, os.path.relpath(os.path.join(base, name), files)), data)
    write(os.path.join(folder, "setup.exe"), b"MZ setup")
    write(os.path.join(folder, "PictrvUnInst.exe"), b"MZ setup")
    write(os.path.join(folder, "PvCodec.dll"), b"MZ codec")
    write(os.path.join(folder, "Pictrv6.exe"), version)


def manifest_lines(folder):
    return read(os.path.join(folder, "PictrvUnInst.log")).split(b"\r\n")


def set_manifest(folder, lines):
    write(os.path.join(folder, "PictrvUnInst.log"), b"\r\n".join(lines))


def run(pvpack, args, expected, what):
    """Runs pvpack; checks the status and that no sanitizer spoke. Returns the output."""
    result = subprocess.run([pvpack] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=600)
    out = result.stdout.decode("latin-1")
    err = result.stderr.decode("latin-1")
    spoke = [mark for mark in SANITIZER_MARKS if mark in err]
    if spoke:
        fail("%s: %s\n%s" % (what, spoke[0], err[-3000:]))
    elif result.returncode != expected:
        fail("%s: status %d, expected %d\n%s%s" % (what, result.returncode, expected,
                                                  out[-2000:], err[-2000:]))
    else:
        print("ok: %s: status %d" % (what, expected))
    return out


# ---- The guide's examples.

def examples(guide):
    """(command line, shown output lines) of every "$ pvpack" line in a code block."""
    found = []
    inside = False
    current = None
    for line in open(guide, encoding="utf-8").read().split("\n"):
        if line.startswith("```"):
            inside = not inside
            current = None
        elif inside and line.startswith("$ "):
            current = (line[2:], [])
            found.append(current)
        elif inside and current is not None and line:
            current[1].append(line)
    return [(command, shown) for command, shown in found if command.startswith("pvpack ")]


def documented_status(command, shown):
    verb = command.split()[1]
    summary = next((line for line in reversed(shown) if line and not line.startswith(" ")), "")
    if verb == "lint":
        errors = re.search(r": (\d+) errors?,", summary)
        return 1 if errors and int(errors.group(1)) > 0 else 0
    if verb == "plan":
        return 1 if "NOT as expected" in summary else 0
    return 0  # bundle and sign show what they wrote or signed


def make_broken(sample, folder, shown):
    """The sample package changed as the lint example's findings tell."""
    shutil.copytree(sample, folder)
    lines = manifest_lines(folder)
    for i, line in enumerate(shown):
        finding = re.match(r"Broken/PictrvUnInst\.log:(\d+): \w+: .*\[([\w-]+)\]$", line)
        if finding and i + 1 < len(shown) and shown[i + 1].startswith("    "):
            number = int(finding.group(1))
            while len(lines) < number:
                lines.append(b"")
            lines[number - 1] = shown[i + 1][4:].encode("latin-1")
            made = re.search(r'no earlier "Make Dir: (.+?)" line', line)
            if made:
                lines = [b"; no folder" if l == b"Make Dir: " + made.group(1).encode() else l
                         for l in lines]
        if "[no-agreement]" in line:
            os.remove(os.path.join(folder, "agreement.txt"))
    set_manifest(folder, lines)


def make_earlier(files, folder):
    sample_package(files, folder, VERSION_6_10_0_5)
    write(os.path.join(folder, "PvLegacy.dll"), b"legacy")
    write(os.path.join(folder, "Filters", "Emboss.pvf"), b"emboss")
    set_manifest(folder, manifest_lines(folder)[:-1] + [b"File Copy: PvLegacy.dll", b""])


def check_shown(what, shown, out, verb):
    """The findings or line fates the guide shows are among what pvpack printed."""
    printed = out.split("\n")
    if verb == "lint":
        for line in shown:
            finding = re.match(r"Broken/(\S+?)(:\d+)?: (\w+): .*\[([\w-]+)\]$", line)
            if not finding:
                continue
            name, number, severity, code = finding.groups()
            pattern = re.compile(r"/%s%s: %s: .*\[%s\]$" % (re.escape(name), number or "",
                                                            severity, code))
            if not any(pattern.search(p) for p in printed):
                fail("%s: the guide's finding is not reported: %s" % (what, line))
    if verb == "plan":
        in_lines = False
        for line in shown:
            if line.startswith("the manifest, line by line"):
                in_lines = True
            elif in_lines and (line == "..." or not line.strip()):
                break
            elif in_lines and line not in printed:
                fail("%s: the guide's line is not printed: %s" % (what, line))


def run_examples(pvpack, guide, files, extractor, work):
    sample = os.path.join(work, "build", "win32", "package")
    sample_package(files, sample)
    # The sign example signs setup.exe: a real program, as the test extractor is.
    shutil.copy(extractor, os.path.join(sample, "setup.exe"))
    make_earlier(files, os.path.join(work, "Pictorva-6.10"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=pvpack test", "-keyout", os.path.join(work, "signer.key"),
                    "-out", os.path.join(work, "signer.pem")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = examples(guide)
    if not any(command.startswith(verb) for command, _ in found
               for verb in ("pvpack lint", "pvpack plan", "pvpack bundle")):
        fail("the guide shows no lint, plan or bundle example")
    for command, shown in found:
        args = shlex.split(command)[1:]
        verb = args[0]
        if "Broken" in args and not os.path.exists(os.path.join(work, "Broken")):
            make_broken(sample, os.path.join(work, "Broken"), shown)
        if "--timestamp" in args:
            at = args.index("--timestamp")
            del args[at:at + 2]
        if verb == "bundle":
            args += ["--extractor", extractor]
        # Every file the example names lies in the work folder; a bundle is made there too.
        args = [os.path.join(work, a) if not a.startswith("-") and a != verb and
                (os.path.exists(os.path.join(work, a)) or a.endswith(".exe")) else a
                for a in args]
        what = "the guide's example: " + command
        out = run(pvpack, args, documented_status(command, shown), what)
        check_shown(what, shown, out, verb)


# ---- Broken packages: (name, change to the sample, [(command, extra arguments, status)]).
# Statuses: lint 0 no error, 1 errors; plan 0 as expected, 1 something failed or is left,
# 2 unusable; bundle 0 written, 1 refused (lint errors), 2 unusable.

def replace_manifest(lines):
    return lambda folder: set_manifest(folder, [l.encode("latin-1") for l in lines] + [b""])


def prepend_manifest(data):
    return lambda folder: write(os.path.join(folder, "PictrvUnInst.log"),
                                data + read(os.path.join(folder, "PictrvUnInst.log")))


def append_manifest(data):
    return lambda folder: write(os.path.join(folder, "PictrvUnInst.log"),
                                read(os.path.join(folder, "PictrvUnInst.log")) + data)


def utf16(folder):
    path = os.path.join(folder, "PictrvUnInst.log")
    write(path, read(path).decode("latin-1").encode("utf-16"))


def remove(*names):
    return lambda folder: [os.remove(os.path.join(folder, name)) for name in names]


def empty(folder):
    shutil.rmtree(folder)
    os.makedirs(folder)


def link_loop(folder):
    os.symlink("..", os.path.join(folder, "Filters", "up"))


ALL_WINDOWS = [["--windows", "64"], ["--windows", "32"], ["--windows", "9x"]]

BROKEN = [
    # A mark before a comment line changes nothing; before a line kind, that line is lost.
    ("utf-8 mark before a comment", prepend_manifest(b"\xef\xbb\xbf"),
     [("lint", [], 0), ("bundle", [], 0)] + [("plan", w, 0) for w in ALL_WINDOWS]),
    ("utf-8 mark before a line", lambda f: (replace_manifest(
        ["File Copy: Pictrv6.exe", "File Copy: PictrvUnInst.exe", "File Copy: readme.txt",
         "File Copy: Pictrv6Man.chm"])(f), prepend_manifest(b"\xef\xbb\xbf")(f)),
     # The lost line is passed over as a comment: nothing fails in the plan, lint tells.
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 0) for w in ALL_WINDOWS]),
    ("utf-16", utf16, [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("x64 lines only", replace_manifest(
        ["File Copy x64: Pictrv6.exe", "File Copy x64: PictrvUnInst.exe", "Make Dir: Filters",
         "File Copy x64: Filters\\*.pvf", "File Copy x64: readme.txt",
         "File Copy x64: Pictrv6Man.chm"]),
     [("lint", [], 1), ("plan", ["--windows", "64"], 0), ("plan", ["--windows", "32"], 1),
      ("plan", ["--windows", "9x"], 1)]),
    ("a missing file", append_manifest(b"File Copy: Missing.dll\r\n"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("a pattern matching nothing", append_manifest(b"File Copy: Help\\*.chm\r\n"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("lines past the reader's buffer", append_manifest(
        b"File Copy: " + b"A" * 5000 + b"\r\nFile Copy: " + b"x" * 600 +
        b"File Copy: readme.txt\r\nMake Dir: " + b"D" * 300 + b"\r\n"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("names with .. and drives", append_manifest(
        b"File Copy: ..\\..\\Windows\\win.ini\r\nFile Copy: C:\\boot.ini\r\nFile Copy: D:x.txt\r\n"
        b"File Del: ..\\x\r\nMake Dir: ..\\up\r\nFile Copy: readme.txt > ..\\r.txt\r\n"
        b"File Copy: \\\\server\\share\\x\r\nFile Overwrite: C:\\Windows\\win.ini\r\n"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 0) for w in ALL_WINDOWS]),
    ("carriage returns alone, a Ctrl-Z and a zero byte", append_manifest(
        b"File Copy: readme.txt\rFile Copy: agreement.txt\r\nFile Copy: read\x00me.txt\r\n"
        b"\x1aFile Copy: Missing.dll\r\n"),
     # The zero byte leaves "File Copy: read", a file the package lacks.
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("targets no Windows can hold", append_manifest(
        b"File Copy: readme.txt > Pa|ettes\\r.txt\r\nFile Copy: readme.txt > a.txt\r\n"
        b"File Copy: agreement.txt > a.txt\\b.txt\r\n"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("no manifest", remove("PictrvUnInst.log"),
     [("lint", [], 1), ("bundle", [], 1)] + [("plan", w, 1) for w in ALL_WINDOWS]),
    ("no product", remove("Pictrv6.exe"),
     [("lint", [], 1), ("bundle", [], 1), ("plan", [], 1)]),
    ("an empty folder", empty, [("lint", [], 1), ("bundle", [], 1), ("plan", [], 1)]),
    ("a link back into its own folder", link_loop,
     [("lint", [], 2), ("bundle", [], 2), ("plan", [], 2)]),
    ("the sample, with the setup's switches", lambda folder: None,
     [("plan", ["--", "-instdir", "C:\\Apps"], 0), ("plan", ["--", "-instdir", "D:\\Apps"], 2),
      ("plan", ["--", "-instdir", "\\\\server\\share"], 2),
      ("plan", ["--windows", "9x", "--", "-instdir", "C:\\Package\\setup.exe\\x"], 2),
      ("plan", ["--", "-instdir"], 0), ("plan", ["--", "-allusers", "-nodeskico", "-autostart"], 0),
      ("plan", ["--user-only", "--in-use", "readme.txt", "--running", "Pictrv6.exe"], 1)]),
]


def run_broken(pvpack, files, extractor, work):
    for number, (name, change, commands) in enumerate(BROKEN):
        folder = os.path.join(work, "broken-%d" % number)
        sample_package(files, folder)
        change(folder)
        for verb, extra, status in commands:
            args = [verb, folder] + extra
            if verb == "bundle":
                args += ["-o", os.path.join(work, "bundle-%d.exe" % number), "--extractor",
                         extractor, "--compression", "zlib"]
            run(pvpack, args, status, "%s: pvpack %s %s" % (name, verb, " ".join(extra)))


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    pvpack, guide, files, make_extractor = argv[1:]
    work = tempfile.mkdtemp(prefix="pvpack-examples.")
    try:
        extractor = os.path.join(work, "extractor.exe")
        subprocess.run([make_extractor, extractor], check=True)
        run_examples(pvpack, guide, files, extractor, work)
        run_broken(pvpack, files, extractor, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
