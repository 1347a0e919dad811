#!/usr/bin/env bash
# pvpack from the command line: each exit status means one thing, --json mirrors the text,
# --strict turns warnings into errors, a package with errors gets no bundle, and signing
# either signs (the result verifies) or leaves the file as it was, with its own status for a
# missing osslsigncode and for a refusal.
#
#   pvpack_cli.sh PVPACK SAMPLE_PACKAGE_FILES MAKE_TEST_EXTRACTOR
set -u
[ $# -eq 3 ] || { echo "usage: $(basename "$0") PVPACK SAMPLE_PACKAGE_FILES MAKE_TEST_EXTRACTOR" >&2; exit 2; }
pvpack="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/pvpack-cli.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect_status WHAT EXPECTED COMMAND...: runs the command, its output in $work/out.
expect_status() {
  local what="$1" expected="$2"
  shift 2
  "$@" >"$work/out" 2>&1
  local status=$?
  if [ "$status" -eq "$expected" ]; then echo "ok: $what: status $status"; else
    fail "$what: status $status, expected $expected"; cat "$work/out"; fi
}

# A package whose programs are stand-ins: lint reads only their version resource.
package="$work/package"
cp -r "$2" "$package"
printf 'MZ setup' >"$package/setup.exe"
cp "$package/setup.exe" "$package/PictrvUnInst.exe"
cp "$package/setup.exe" "$package/PvCodec.dll"
# A fixed file version block 6.20.0.0, as in a version resource.
printf 'MZ\xbd\x04\xef\xfe\x00\x00\x01\x00\x14\x00\x06\x00\x00\x00\x00\x00' >"$package/Pictrv6.exe"
# A small Windows program as the extractor, which pvpack rewrites and osslsigncode signs.
"$3" "$work/extractor.exe"

expect_status "lint, clean" 0 "$pvpack" lint "$package"
expect_status "lint of a folder that is not there" 2 "$pvpack" lint "$work/none"
expect_status "lint without a folder" 2 "$pvpack" lint
printf 'notes\r\n' >"$package/notes.txt"
expect_status "lint, one warning" 0 "$pvpack" lint "$package"
grep -q "notes.txt: warning: .*\[unused-file\]" "$work/out" || fail "no warning for notes.txt"
expect_status "lint --strict, one warning" 1 "$pvpack" lint --strict "$package"
grep -q "notes.txt: error: " "$work/out" || fail "--strict did not make the warning an error"
rm "$package/notes.txt"

broken="$work/broken"
cp -r "$package" "$broken"
printf 'File Copy: Missing.dll\r\n' >>"$broken/PictrvUnInst.log"
line="$(grep -c '' "$broken/PictrvUnInst.log")"
expect_status "lint, one error" 1 "$pvpack" lint "$broken"
grep -q "^$broken/PictrvUnInst.log:$line: error: .*\[missing-source\]$" "$work/out" ||
  fail "the error is not reported on line $line: $(cat "$work/out")"
grep -q "^    File Copy: Missing.dll$" "$work/out" || fail "the line is not quoted"
expect_status "lint --json" 1 "$pvpack" lint --json "$broken"
python3 - "$work/out" "$broken" "$line" <<'PY' || fail "lint --json does not mirror the text"
import json, sys
doc = json.load(open(sys.argv[1]))
finding, = doc["findings"]
assert doc["errors"] == 1 and doc["warnings"] == 0
assert finding == {"file": sys.argv[2] + "/PictrvUnInst.log", "line": int(sys.argv[3]),
                   "severity": "error", "code": "missing-source", "text": "File Copy: Missing.dll",
                   "message": finding["message"]}
PY

# The code page names are read in: said in the summary and the JSON, and only a known one.
expect_status "lint --codepage 932, clean" 0 "$pvpack" lint --codepage 932 "$package"
grep -q "no errors, no warnings (names read in code page 932)$" "$work/out" ||
  fail "the summary does not name code page 932: $(cat "$work/out")"
expect_status "lint --codepage of an unknown code page" 2 "$pvpack" lint --codepage 850 "$package"
expect_status "lint --codepage without a value" 2 "$pvpack" lint "$package" --codepage
expect_status "bundle --codepage of an unknown code page" 2 \
  "$pvpack" bundle "$package" -o "$work/cp.exe" --codepage 1251

# Encoding mistakes are errors: a manifest in UTF-16 and one with a UTF-8 byte-order mark.
utf16="$work/utf16"
cp -r "$package" "$utf16"
iconv -f CP1252 -t UTF-16 "$package/PictrvUnInst.log" >"$utf16/PictrvUnInst.log"
expect_status "lint of a UTF-16 manifest" 1 "$pvpack" lint "$utf16"
grep -q "^$utf16/PictrvUnInst.log:1: error: .*save the manifest in code page 1252 (ANSI) \[utf16\]$" \
  "$work/out" || fail "no utf16 error on line 1: $(cat "$work/out")"
expect_status "lint --json of a UTF-16 manifest" 1 "$pvpack" lint --json "$utf16"
python3 - "$work/out" <<'PY' || fail "lint --json does not mirror the utf16 error"
import json, sys
doc = json.load(open(sys.argv[1]))
finding, = doc["findings"]
assert doc["codePage"] == 1252 and doc["errors"] == 1
assert (finding["line"], finding["severity"], finding["code"]) == (1, "error", "utf16")
PY
marked="$work/marked"
cp -r "$package" "$marked"
{ printf '\xef\xbb\xbfFile Copy: Pictrv6.exe\r\n'; cat "$package/PictrvUnInst.log"; } \
  >"$marked/PictrvUnInst.log"
expect_status "bundle of a manifest with a UTF-8 byte-order mark" 1 \
  "$pvpack" bundle "$marked" -o "$work/marked.exe" --extractor "$work/extractor.exe"
grep -q "PictrvUnInst.log:1: error: .*\[utf8-bom\]$" "$work/out" || fail "no utf8-bom error"
[ ! -e "$work/marked.exe" ] || fail "a bundle was written for a manifest with a byte-order mark"

# A "/" in a target: lint says so, and plan shows what the uninstall leaves of it.
slash="$work/slash"
cp -r "$package" "$slash"
printf 'Make Dir: Notes\r\nFile Copy: readme.txt > Notes/readme.txt\r\n' >>"$slash/PictrvUnInst.log"
line="$(grep -c '' "$slash/PictrvUnInst.log")"
expect_status "lint of a target with a slash" 1 "$pvpack" lint "$slash"
grep -q "^$slash/PictrvUnInst.log:$line: error: .*write \"Notes\\\\readme.txt\" \[forward-slash\]$" \
  "$work/out" || fail "no forward-slash error on line $line: $(cat "$work/out")"
expect_status "plan of a target with a slash" 1 "$pvpack" plan "$slash"
sed -n '/^left of the product/,$p' "$work/out" | grep -q 'Pictorva 6\\Notes\\readme.txt$' ||
  fail "plan does not show the file the uninstall leaves: $(cat "$work/out")"

expect_status "plan, as expected" 0 "$pvpack" plan "$package" --windows 32
grep -q "passed over: a 64-bit file" "$work/out" || fail "plan on 32-bit Windows: the x64 line"
expect_status "plan --json" 0 "$pvpack" plan "$package" --json
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["asExpected"] is True' \
  "$work/out" || fail "plan --json is no JSON document of a run as expected"
# A package for Japanese Windows, in a folder whose Linux name is UTF-8. The name 0x95 0x5C is
# one character in code page 932 (whose second byte is a backslash's), two in 1252.
japanese="$work/pak$(printf '\xc3\xa9')t"
cp -r "$package" "$japanese"
printf 'x' >"$japanese/$(printf '\x95\x5c').txt"
printf 'File Copy: \x95\x5c.txt\r\n' >>"$japanese/PictrvUnInst.log"
expect_status "plan --codepage 932 --json" 0 "$pvpack" plan "$japanese" --codepage 932 --json
python3 - "$work/out" "$japanese" <<'PY' || fail "plan --codepage 932 --json: $(cat "$work/out")"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
assert doc["codePage"] == 932 and doc["package"] == sys.argv[2], (doc["codePage"], doc["package"])
fates = [f for line in doc["lines"] for f in line["files"] if f["path"].endswith(".txt")]
assert any(f["path"].endswith("Pictorva 6\\\u8868.txt") and f["fate"] == "copied" for f in fates), fates
PY
expect_status "lint --codepage 932 --json" 0 "$pvpack" lint "$japanese" --codepage 932 --json
python3 - "$work/out" "$japanese" <<'PY' || fail "lint --codepage 932 --json: $(cat "$work/out")"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
assert doc["codePage"] == 932 and doc["folder"] == sys.argv[2], (doc["codePage"], doc["folder"])
PY
expect_status "lint of the same package for 1252 Windows" 1 "$pvpack" lint "$japanese" --json
python3 - "$work/out" <<'PY' || fail "lint --json for 1252: $(cat "$work/out")"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
texts = [f["text"] for f in doc["findings"] if f["text"]]
assert "File Copy: \u2022\\.txt" in texts, texts
PY
expect_status "plan with an unknown code page" 2 "$pvpack" plan "$package" --codepage 437
expect_status "plan, a file failed" 1 "$pvpack" plan "$broken"
expect_status "plan with an unknown Windows" 2 "$pvpack" plan "$package" --windows 7

expect_status "bundle of a package with errors" 1 \
  "$pvpack" bundle "$broken" -o "$work/broken.exe" --extractor "$work/extractor.exe"
[ ! -e "$work/broken.exe" ] || fail "a bundle was written for a package with errors"
expect_status "bundle without an extractor" 2 \
  "$pvpack" bundle "$package" -o "$work/p.exe" --extractor "$work/none.exe"
expect_status "bundle with a file that is no program as the extractor" 2 \
  "$pvpack" bundle "$package" -o "$work/p.exe" --extractor "$package/PictrvUnInst.log"
grep -q "PictrvUnInst.log: not a Windows program" "$work/out" || fail "the extractor's problem is not named: $(cat "$work/out")"
for option in "--compression xz" "--elevation admin" "--cert $work/extractor.exe" "--timestamp http://localhost/"; do
  # shellcheck disable=SC2086
  expect_status "bundle $option" 2 "$pvpack" bundle "$package" -o "$work/p.exe" --extractor "$work/extractor.exe" $option
done
[ ! -e "$work/p.exe" ] || fail "a bundle was written from a wrong command line"
for compression in lzma zlib none; do
  expect_status "bundle --compression $compression" 0 \
    "$pvpack" bundle "$package" -o "$work/p.exe" --extractor "$work/extractor.exe" --compression $compression
  grep -q "^$work/p.exe: [0-9]* bytes: " "$work/out" || fail "no summary line: $(cat "$work/out")"
done
[ "$(head -c 2 "$work/p.exe")" = "MZ" ] || fail "the bundle does not begin with the extractor"

# Signing, with a test root and a code-signing certificate it issued.
certs="$work/certs"
mkdir -p "$certs"
(
  cd "$certs" || exit 1
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=pvpack test root" -addext "basicConstraints=critical,CA:TRUE" &&
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=pvpack test" &&
    printf 'extendedKeyUsage=codeSigning\n' >signer.ext &&
    openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
      -out signer.pem -extfile signer.ext
) >"$work/openssl.out" 2>&1 || fail "openssl: $(cat "$work/openssl.out")"
signing=(--cert "$certs/signer.pem" --key "$certs/signer.key")
verifies() { osslsigncode verify -CAfile "$certs/root.pem" -in "$1" >"$work/verify.out" 2>&1; }

cp "$work/extractor.exe" "$work/program.exe"
expect_status "sign without osslsigncode" 3 env PATH=/nonexistent "$pvpack" sign "$work/program.exe" "${signing[@]}"
grep -q "osslsigncode is not installed" "$work/out" || fail "no word of the missing osslsigncode"
expect_status "sign with a key that is not the certificate's" 4 \
  "$pvpack" sign "$work/program.exe" --cert "$certs/signer.pem" --key "$certs/root.key"
cmp -s "$work/program.exe" "$work/extractor.exe" || fail "a refused signing changed the file"
expect_status "sign with a time-stamp server that does not answer" 4 \
  "$pvpack" sign "$work/program.exe" "${signing[@]}" --timestamp http://127.0.0.1:9/
cmp -s "$work/program.exe" "$work/extractor.exe" || fail "a failed time stamp changed the file"
expect_status "sign without a key" 2 "$pvpack" sign "$work/program.exe" --cert "$certs/signer.pem"
expect_status "sign a file that is not there" 2 "$pvpack" sign "$work/none.exe" "${signing[@]}"
expect_status "sign" 0 "$pvpack" sign "$work/program.exe" "${signing[@]}"
verifies "$work/program.exe" || fail "the signed program does not verify: $(cat "$work/verify.out")"
ls "$work" | grep -q '\.signed$\|\.signing-output$' && fail "signing left files behind"

expect_status "bundle --cert without osslsigncode" 3 env PATH=/nonexistent \
  "$pvpack" bundle "$package" -o "$work/signed.exe" --extractor "$work/extractor.exe" "${signing[@]}"
[ ! -e "$work/signed.exe" ] || fail "an unsigned bundle was written when signing was asked for"
expect_status "bundle --cert with the wrong key" 4 \
  "$pvpack" bundle "$package" -o "$work/signed.exe" --extractor "$work/extractor.exe" \
  --cert "$certs/signer.pem" --key "$certs/root.key"
[ ! -e "$work/signed.exe" ] || fail "a bundle was written though signing failed"
# A signed extractor is taken without its signature: the bundle is signed as a whole.
expect_status "bundle --cert, from a signed extractor" 0 \
  "$pvpack" bundle "$package" -o "$work/signed.exe" --extractor "$work/program.exe" "${signing[@]}"
grep -q ", signed$" "$work/out" || fail "the summary does not say signed: $(cat "$work/out")"
verifies "$work/signed.exe" || fail "the signed bundle does not verify: $(cat "$work/verify.out")"
# An unsigned bundle signed afterwards still checks (pvpack sign checks it again).
expect_status "sign a bundle" 0 "$pvpack" sign "$work/p.exe" "${signing[@]}"
verifies "$work/p.exe" || fail "the bundle signed afterwards does not verify"
ls "$work" | grep -q '\.part$' && fail "a partial bundle was left behind"
expect_status "help" 0 "$pvpack" --help

echo "$failures failed"
[ "$failures" -eq 0 ]
