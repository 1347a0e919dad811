#!/usr/bin/env bash
# The one-file bundle that pvpack makes of the sample package, run as a user downloads it.
# Signed with a test certificate (setup.exe and the uninstaller in it too), it verifies with
# osslsigncode and with Windows' WinVerifyTrust once the test root is trusted, shows the
# product's version and icon and asks for the execution level chosen. With one byte changed
# in the program, the package or the trailer, or cut short, it refuses with status 1 and
# installs nothing: silently under -s, with its message box otherwise; with a temporary folder
# it cannot write to, status 3; with a setup.exe that cannot be started, status 8. Each of
# its own failures leaves the trace of -log (the failure named, then the run's end) and the
# result file of -result (its status, the box and its answer) as setup.exe writes them. Whole,
# it installs the package unattended with its own arguments passed on, every file dated as in
# the package folder, the uninstaller still signed, the settings file placed beside it
# installed, and nothing left in the temporary folder; the files, dates and install log are
# those an install from the package folder gives, and the trace and result those of the
# setup alone. While it runs, the temporary folder holds only what setup.exe needs to start (seen
# while the setup asks about a running copy of the product), and the setup's trace shows every
# other file read from the bundle and nothing written into the temporary folder. It imports
# only libraries that Windows takes from its system folder. Run under xvfb-run: the message
# box needs a display.
#
#   bundle.sh PACKAGE_DIR PVPACK EXTRACTOR_EXE VERIFY_TRUST_EXE RESOURCE_PROBE_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 5 'PACKAGE_DIR PVPACK EXTRACTOR_EXE VERIFY_TRUST_EXE RESOURCE_PROBE_EXE' "$@"
e2e_needs_display
package="$1" pvpack="$2" extractor="$3" verify_trust="$4" resource_probe="$5"
[ -x "$pvpack" ] || { echo "bundle.sh: no $pvpack (build the win32 preset first)" >&2; exit 2; }

# The bundle runs from download folders: it imports only libraries that Windows always takes
# from its system folder, never from the folder the program lies in.
imports="$(i686-w64-mingw32-objdump -p "$extractor" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
for library in $imports; do
  case "$library" in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll) ;;
    *) fail "the extractor imports $library, which Windows may look for beside it" ;;
  esac
done
echo "ok: the extractor imports $imports"

e2e_begin bundle
downloads="$prefix/drive_c/Downloads"
tools="$prefix/drive_c/tools"
mkdir -p "$downloads" "$tools"
cp "$verify_trust" "$resource_probe" "$tools/"

# A test root and a code-signing certificate it issued, as a packager's would be.
certs="$prefix/certs"
mkdir -p "$certs"
(
  cd "$certs" || exit 1
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 \
    -subj "/CN=Pictorva Test Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
      -subj "/CN=Quillmark Test Signer" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext &&
    openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial \
      -out signer.pem -days 3650 -extfile signer.ext &&
    openssl x509 -in root.pem -outform der -out "$tools/root.cer"
) >"$prefix/openssl.out" 2>&1 || { fail "openssl: $(cat "$prefix/openssl.out")"; e2e_end; }
signing=(--cert "$certs/signer.pem" --key "$certs/signer.key")
# One byte flipped: flip FILE OFFSET
flip() {
  local byte
  byte="$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')"
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
verified() { osslsigncode verify -CAfile "$certs/root.pem" -in "$1" >"$prefix/verify.out" 2>&1; }

# The package as a release engineer ships it: its programs signed, one file dated long ago.
release="$prefix/release"
cp -a "$package/." "$release/"
touch -d '2001-09-09 01:46:40 UTC' "$release/readme.txt"
for program in setup.exe PictrvUnInst.exe; do
  "$pvpack" sign "$release/$program" "${signing[@]}" >"$prefix/sign.out" 2>&1 ||
    fail "pvpack sign $program: $(cat "$prefix/sign.out")"
done

bundle="$downloads/Pictorva6Setup.exe"
if "$pvpack" bundle "$release" -o "$bundle" --extractor "$extractor" "${signing[@]}" >"$prefix/pvpack.out" 2>&1; then
  echo "ok: $(tail -n 1 "$prefix/pvpack.out")"
else
  fail "pvpack bundle: $(cat "$prefix/pvpack.out")"
  e2e_end
fi
if verified "$bundle"; then echo "ok: osslsigncode verifies the signed bundle"; else
  fail "osslsigncode does not verify the signed bundle: $(cat "$prefix/verify.out")"; fi

# What Windows reads of it: the product's version and icon, the execution level asked for.
probe() { wine "C:\\tools\\resource_probe.exe" "$1" 2>/dev/null | tr -d '\r'; }
cp "$release/Pictrv6.exe" "$downloads/product.exe"
product_probe="$(probe 'C:\Downloads\product.exe')"
bundle_probe="$(probe 'C:\Downloads\Pictorva6Setup.exe')"
field() { sed -n "s/^$1: //p"; }
expect_equal "the bundle's version" "$(field version <<<"$bundle_probe")" "$(field version <<<"$product_probe")"
expect_equal "the bundle's product name" "$(field ProductName <<<"$bundle_probe")" "Pictorva 6"
expect_equal "the bundle's description" "$(field FileDescription <<<"$bundle_probe")" "Pictorva 6 Setup"
expect_equal "the bundle's icon" "$(field icon <<<"$bundle_probe")" "$(field icon <<<"$product_probe")"
expect_equal "the bundle's execution level" "$(field level <<<"$bundle_probe")" asInvoker
"$pvpack" bundle "$release" -o "$downloads/admin.exe" --extractor "$extractor" \
  --compression zlib --elevation requireAdministrator >/dev/null 2>&1 || fail "pvpack bundle --elevation"
expect_equal "--elevation requireAdministrator" "$(probe 'C:\Downloads\admin.exe' | field level)" requireAdministrator

# WinVerifyTrust: the signed bundle is trusted with the test root among the machine's trusted
# roots; the same bundle with one byte changed is not (TRUST_E_BAD_DIGEST), nor an unsigned
# one (TRUST_E_NOSIGNATURE). verify_trust [--trust ROOT] FILE: its status in $trust.
verify_trust() {
  wine 'C:\tools\verify_trust.exe' "$@" >"$prefix/trust.out" 2>&1 </dev/null
  trust=$?
  trust_said="$(tr -d '\r' <"$prefix/trust.out" | tail -n 1)"
}
cp "$bundle" "$downloads/changed-signed.exe"
flip "$downloads/changed-signed.exe" 4096
# Windows refuses the bundle before its root is trusted (CERT_E_UNTRUSTEDROOT, 0x800b0109).
# Wine 8 does not: its WinVerifyTrust checks that a signature is there and that the file's
# digest matches it, but accepts a chain that ends in a root the machine does not trust, and
# returns 0. That case is skipped under Wine, the others hold there as on Windows.
verify_trust 'C:\Downloads\Pictorva6Setup.exe'
if [ "$trust" -eq 0 ]; then
  echo "skip: WinVerifyTrust, the root not yet trusted: Wine trusts a chain to an unknown root ($trust_said)"
else
  expect_equal "WinVerifyTrust, the root not yet trusted ($trust_said)" "$trust" 1
fi
verify_trust --trust 'C:\tools\root.cer' 'C:\Downloads\Pictorva6Setup.exe'
expect_equal "WinVerifyTrust, the signed bundle ($trust_said)" "$trust" 0
verify_trust 'C:\Downloads\changed-signed.exe'
expect_equal "WinVerifyTrust, the signed bundle with a byte changed ($trust_said)" "$trust" 1
verify_trust 'C:\Downloads\admin.exe'
expect_equal "WinVerifyTrust, an unsigned bundle ($trust_said)" "$trust" 1

windows_temp="$(wine64 cmd /c echo %TEMP% | tr -d '\r')"
temp="$(unix_path "$windows_temp")"
mkdir -p "$temp"
temp_listing() { (cd "$temp" && find . | sort); }
before="$(temp_listing)"
nothing_installed() {
  expect_no_path 'C:\Program Files (x86)\Pictorva 6'
  expect_no_path 'C:\My Apps\Pictrv6.exe'
  reg_key_exists 'HKLM\Software\Quillmark\Pictorva 6' && fail "$1: the product key was written"
  expect_equal "$1: the temporary folder" "$(temp_listing)" "$before"
}

# What the bundle leaves of a failure of its own, as setup.exe leaves a run's: the result file
# (the status, nothing installed, the boxes shown) and the trace (its command line, the
# failure named, and the end with the status and the count of failed calls).
# own_ending NAME STATUS RESULT_WINDOWS_PATH TRACE_WINDOWS_PATH [BOX_ANSWER]
reports="$prefix/drive_c/Reports"
mkdir -p "$reports"
own_ending() {
  local name="$1" expected="$2" result="$3" trace_file="$4" answer="${5:-}" lines failed
  expect_equal "$name: the result file" \
    "$(json_value "$result" '[r["run"], r["status"], r["version"], r["folder"], r["allUsers"], r["restartNeeded"], r["installed"], r["staged"], r["failed"], [m["answer"] for m in r["messages"]]]')" \
    "[\"install\", $expected, \"\", \"\", false, false, [], [], [], [${answer:+\"$answer\"}]]"
  if [ -f "$(unix_path "$trace_file")" ]; then
    lines="$(tr -d '\r' <"$(unix_path "$trace_file")" | sed 's/^[0-9:.]* \[[0-9]*\] //')"
    failed="$(grep -c ', FAILED error ' <<<"$lines")"
    expect_equal "$name: the trace's first line" "$(head -n 1 <<<"$lines" | grep -c '^trace of .*Downloads.* -result ')" 1
    grep -q 'FAILED' <<<"$(sed -n '2p' <<<"$lines")" || fail "$name: the trace names no failure: $lines"
    expect_equal "$name: the trace's last line" "$(tail -n 1 <<<"$lines")" \
      "end of run: status $expected, $failed failed call$([ "$failed" = 1 ] || echo s)"
    expect_equal "$name: the trace's lines" "$(wc -l <<<"$lines")" 3
  else
    fail "$name: no trace"
  fi
  expect_equal "$name: the report folder" "$(ls "$reports" | grep -v -e '\.json$' -e '\.txt$')" ""
}

# A bundle that must refuse under -s: no box, the status at once, nothing installed, and its
# own trace and result. refused_silently NAME WINDOWS_PATH STATUS
reported=0
refused_silently() {
  local name="$1" path="$2" expected="$3"
  reported=$((reported + 1))
  E2E_TIMEOUT=120 run "$path" -s -log "C:\\Reports\\$reported.txt" -result "C:\\Reports\\$reported.json"
  expect_equal "$name, silent: exit status" "$status" "$expected"
  if xdotool search --name '^Pictorva Setup$' >/dev/null 2>&1; then
    fail "$name: a box was shown under -s"
    answer_box Return
  fi
  nothing_installed "$name"
  own_ending "$name" "$expected" "C:\\Reports\\$reported.json" "C:\\Reports\\$reported.txt"
}

size="$(stat -c %s "$bundle")"
extractor_size="$(stat -c %s "$extractor")"
for place in program:4096 package:$((extractor_size + (size - extractor_size) / 2)) trailer:$((size - 1)); do
  cp "$bundle" "$downloads/changed.exe"
  offset="${place#*:}"
  # The signature lies at the end: the trailer is just before it.
  if [ "${place%%:*}" = trailer ]; then
    offset="$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); p=struct.unpack_from("<I",d,0x3c)[0]; o=p+24+128; print(struct.unpack_from("<I",d,o)[0]-1)' "$bundle")"
  fi
  flip "$downloads/changed.exe" "$offset"
  refused_silently "a byte changed in the ${place%%:*}" 'C:\Downloads\changed.exe' 1
done
head -c $((size - 1000)) "$bundle" >"$downloads/cut.exe"
refused_silently cut-short 'C:\Downloads\cut.exe' 1
# A bundle whose trailer claims fewer bytes than its files hold, its CRC made to match: the
# extractor writes no more than it checked room for.
python3 - "$downloads/admin.exe" "$downloads/understated.exe" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
checksum, certificates = pe + 24 + 64, pe + 24 + 128
trailer = len(data) - 48
struct.pack_into("<Q", data, trailer + 32, 1000)  # the unpacked size
covered = data[:trailer + 44]
crc = zlib.crc32(covered[:checksum] + covered[checksum + 4:certificates] + covered[certificates + 8:])
struct.pack_into("<I", data, trailer + 44, crc)
open(sys.argv[2], "wb").write(data)
PY
refused_silently "a trailer that understates the files" 'C:\Downloads\understated.exe' 1

# Without -s the same refusal is told in a box, answered here, and the result has it.
expect_box_and_status "cut short, not silent" 1 'C:\Downloads\cut.exe' \
  -log 'C:\Reports\boxed.txt' -result 'C:\Reports\boxed.json'
own_ending "cut short, not silent" 1 'C:\Reports\boxed.json' 'C:\Reports\boxed.txt' OK
expect_equal "cut short, not silent: the box in the result" \
  "$(json_value 'C:\Reports\boxed.json' 'r["messages"][0]["text"].split("\n")[0]')" \
  "This setup file is damaged or incomplete: Pictorva 6 cannot be installed from it."

# Wine gives a program the user's TEMP and TMP from the registry.
user_temp="$(reg_value 'HKCU\Environment' TEMP)"
wine64 reg add 'HKCU\Environment' /v TEMP /d 'C:\NoSuchFolder' /f >/dev/null
wine64 reg add 'HKCU\Environment' /v TMP /d 'C:\NoSuchFolder' /f >/dev/null
refused_silently no-temporary-folder 'C:\Downloads\Pictorva6Setup.exe' 3
grep -qF 'CreateDirectoryA("C:\NoSuchFolder\PictorvaSetup.' "$(unix_path "C:\\Reports\\$reported.txt")" ||
  fail "no-temporary-folder: the trace does not name the folder it could not make"
expect_no_path 'C:\NoSuchFolder'
wine64 reg add 'HKCU\Environment' /v TEMP /d "$user_temp" /f >/dev/null
wine64 reg add 'HKCU\Environment' /v TMP /d "$user_temp" /f >/dev/null

# A bundle whose setup.exe is no program: unpacked, it cannot be started.
mkdir -p "$prefix/no-program"
cp -a "$release/." "$prefix/no-program/"
printf 'not a program\r\n' >"$prefix/no-program/setup.exe"
if "$pvpack" bundle "$prefix/no-program" -o "$downloads/no-program.exe" --extractor "$extractor" \
  --compression zlib >"$prefix/pvpack.out" 2>&1; then
  refused_silently "a setup.exe that cannot start" 'C:\Downloads\no-program.exe' 8
  grep -qF 'CreateProcessA("C:\' "$(unix_path "C:\\Reports\\$reported.txt")" ||
    fail "a setup.exe that cannot start: the trace does not name CreateProcessA"
else
  fail "pvpack bundle of a package whose setup.exe is no program: $(cat "$prefix/pvpack.out")"
fi

# The whole signed bundle, with a settings file beside it.
printf '[Options]\r\nZoom=100\r\n' >"$downloads/Pictrv6.ini"
mkdir -p "$prefix/drive_c/My Apps"
run 'C:\Downloads\Pictorva6Setup.exe' -s -instdir 'C:\My Apps\' -nodeskico -result 'C:\Reports\installed.json'
expect_equal "install: exit status" "$status" 0
# The setup's own result: the bundle adds nothing to it.
expect_equal "install: the result file" \
  "$(json_value 'C:\Reports\installed.json' '[r["run"], r["status"], r["folder"], "C:\\My Apps\\Pictrv6.exe" in r["installed"], r["failed"]]')" \
  '["install", 0, "C:\\My Apps", true, []]'
folder='C:\My Apps'
for file in Pictrv6.exe PictrvUnInst.exe readme.txt PvCodec.dll 'Filters\Blur.pvf' \
  'Palettes\Default.pal' PictrvUnInst.log; do
  expect_file "$folder\\$file"
done
cmp -s "$(unix_path "$folder\\Pictrv6.exe")" "$package/Pictrv6.exe" ||
  fail "the installed Pictrv6.exe is not the package's"
cmp -s "$(unix_path "$folder\\Pictrv6.ini")" "$downloads/Pictrv6.ini" ||
  fail "the settings file beside the bundle was not installed"
for file in readme.txt Pictrv6.exe 'Filters\Blur.pvf'; do
  expect_equal "the date of $file" "$(stat -c %Y "$(unix_path "$folder\\$file")")" \
    "$(stat -c %Y "$release/$(echo "$file" | tr '\\' /)")"
done
if verified "$(unix_path "$folder\\PictrvUnInst.exe")"; then
  echo "ok: the installed uninstaller keeps its signature"
else
  fail "the installed uninstaller does not verify: $(cat "$prefix/verify.out")"
fi
expect_equal Path "$(reg_value 'HKLM\Software\Quillmark\Pictorva 6' Path)" "$folder"
desktop="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Desktop')"
expect_no_path "$desktop\\Pictorva 6.lnk"
expect_equal "install: the temporary folder" "$(temp_listing)" "$before"

# The same package installed from its folder: the same files, dates and install log.
cp -a "$release/." "$prefix/drive_c/Loose/"
mkdir -p "$prefix/drive_c/Loose Install"
run 'C:\Loose\setup.exe' -s -instdir 'C:\Loose Install' -nodeskico
expect_equal "install from the folder: exit status" "$status" 0
while IFS= read -r file; do
  [ -e "$prefix/drive_c/Loose Install/$file" ] || continue
  from_bundle="$(unix_path "$folder")/$file"
  if [ ! -f "$from_bundle" ]; then
    fail "the bundle did not install $file"
  elif ! cmp -s "$from_bundle" "$prefix/drive_c/Loose Install/$file"; then
    fail "$file from the bundle is not the one from the folder"
  elif [ "$file" != PictrvUnInst.log ] && # the install log is dated by its last line
    [ "$(stat -c %Y "$from_bundle")" != "$(stat -c %Y "$prefix/drive_c/Loose Install/$file")" ]; then
    fail "$file from the bundle is dated otherwise than from the folder"
  fi
done < <(cd "$release" && find . -type f | sed 's|^\./||')
sed 's/Loose Install/My Apps/' "$prefix/drive_c/Loose Install/PictrvUnInst.log" >"$prefix/loose.log"
cmp -s "$prefix/loose.log" "$(unix_path "$folder")/PictrvUnInst.log" ||
  fail "the install logs differ: $(diff "$prefix/loose.log" "$(unix_path "$folder")/PictrvUnInst.log" | head -n 5)"

# Again over that installation, while the product runs: the setup asks about it, and the
# temporary folder holds meanwhile only what setup.exe needs to start.
messages="$prefix/drive_c/messages.log"
: >"$messages"
PICTRV6_MESSAGE_LOG='C:\messages.log' wine "$folder\Pictrv6.exe" >>"$prefix/product.out" 2>&1 </dev/null &
product_process=$!
wait_for "grep -q '^started ' '$messages' || ! running $product_process"
grep -q '^started ' "$messages" || fail "the product did not start"
wine 'C:\Downloads\Pictorva6Setup.exe' -s -log 'C:\trace.txt' -instdir 'C:\My Apps\' -nodeskico \
  >"$prefix/traced.out" 2>&1 </dev/null &
setup=$!
if wait_for_window '^Pictorva Setup$' "$setup"; then
  expect_equal "the temporary folder while the setup runs" \
    "$(temp_listing | sed 's|^\./PictorvaSetup\.[0-9a-f.]*|./X|' | sort)" \
    "$(printf '%s\n' "$before" ./X ./X/PictrvUnInst.log ./X/Pictrv6.exe ./X/agreement.txt ./X/setup.exe | sort)"
  answer_box -p "$setup" Return
else
  fail "the setup asked nothing about the running product"
fi
wait_for_end "$setup"
expect_equal "over the running product: exit status" "$status" 0
trace="$prefix/drive_c/trace.txt"
# The setup's trace alone: it began it and ended it, the bundle wrote no line of its own.
traced_lines="$(tr -d '\r' <"$trace" | sed 's/^[0-9:.]* \[[0-9]*\] //')"
expect_equal "the traced install: processes begun and ended" \
  "$(grep -c '^trace of ' <<<"$traced_lines") $(grep -c '^end of run: ' <<<"$traced_lines")" "1 1"
head -n 1 <<<"$traced_lines" | grep -q '^trace of "[^"]*\\PictorvaSetup\.[0-9a-f.]*\\setup\.exe" ' ||
  fail "the traced install: the trace begins otherwise than with the unpacked setup.exe"
# What the setup wrote into the temporary folder (nothing), and copied from there (what the
# extractor unpacked, and of that only what the manifest names).
written_in_temp="$({ grep -F 'GENERIC_WRITE' "$trace" | grep -iF "CreateFileA(\"$windows_temp\\"
  grep -iF "CopyFileA(" "$trace" | grep -iF "\", \"$windows_temp\\"; } | head -n 3)"
[ -z "$written_in_temp" ] || fail "the setup wrote into the temporary folder: $written_in_temp"
copied_from_temp="$(grep -iF "CopyFileA(\"$windows_temp\\" "$trace" | sed 's/.*\\\([^\\"]*\)", ".*/\1/' | sort -u | tr '\n' ' ')"
expect_equal "files copied from the temporary folder" "$copied_from_temp" \
  "Pictrv6.exe PictrvUnInst.log agreement.txt "
grep -qF 'CreateFileA("C:\Downloads\Pictorva6Setup.exe", GENERIC_READ' "$trace" ||
  fail "the setup did not read the bundle"
grep -qF 'CreateFileA("C:\My Apps\Filters\Blur.pvf", GENERIC_WRITE' "$trace" ||
  fail "the setup did not write Filters\Blur.pvf from the bundle"
expect_equal "after the traced install: the temporary folder" "$(temp_listing)" "$before"
e2e_end
