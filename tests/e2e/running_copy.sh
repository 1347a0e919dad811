#!/usr/bin/env bash
# A running copy of the installed product, met by an unattended setup. With "-s" alone the
# setup still asks before ending it (a box captioned "Pictorva Setup"): No leaves the product
# running and installs nothing more, Yes closes it; with "-install -s" nothing is asked. A
# copy that is ended is first told that the setup joined the list of running copies (message
# 1946) and then sent WM_CLOSE with 1001, and ends before the install goes on. Run under
# xvfb-run: the product's window and the boxes need a display.
#
#   running_copy.sh PACKAGE_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 1 'PACKAGE_DIR' "$@"
e2e_needs_display

e2e_begin copies
copy_package "$1" Package
run 'C:\Package\setup.exe' -s
expect_equal "first install: exit status" "$status" 0
product='C:\Program Files (x86)\Pictorva 6\Pictrv6.exe'
messages="$prefix/drive_c/messages.log"

start_product() { # its Linux process in $product_process
  : >"$messages"
  PICTRV6_MESSAGE_LOG='C:\messages.log' wine "$product" >>"$prefix/product.out" 2>&1 </dev/null &
  product_process=$!
  wait_for "grep -q '^started ' '$messages' || ! running $product_process"
  grep -q '^started ' "$messages" || { fail "the product did not start"; e2e_end; }
}

# The setup (Wine's trace of its messages in file $2, each line opened by the process id)
# posted to one window the message that it joined the list, 1946 with its own process id,
# and then WM_CLOSE with 1001; the product ended. The setup ends the product 10 ms after the
# request, so on a busy machine the product may not get to note what it was sent; what it
# noted of this setup must be what the setup sent, in that order.
expect_closed_by() {
  local process window sent setup="" notes
  while read -r process window sent; do
    if [ $((16#$process)) -eq $((16#$sent)) ]; then setup="$process"; break; fi
  done < <(sed -n 's/^\([0-9a-f]*\):[0-9a-f]*:trace:msg:NtUserPostMessage hwnd \([0-9a-fx]*\) msg 79a .* wp 0 lp \([0-9a-f]*\)$/\1 \2 \3/p' "$2")
  if [ -z "$setup" ]; then
    fail "$1: the setup posted no 1946 with its process id"
  else
    echo "ok: $1: the setup ($((16#$setup))) posted 1946 with its process id"
    grep -q "^$setup:[0-9a-f]*:trace:msg:NtUserPostMessage hwnd $window msg 10 (WM_CLOSE) wp 3e9 lp 0" "$2" ||
      fail "$1: the setup posted no WM_CLOSE with 1001 to the window it told of its joining"
    setup=$((16#$setup))
  fi
  notes="$(sed -n "/^1946 $setup\$/,\$p" "$messages" | tr '\n' '|')"
  case "$notes" in
    "1946 $setup|" | "1946 $setup|WM_CLOSE 1001|") echo "ok: $1: the product noted: $notes" ;;
    "") if grep -q '^WM_CLOSE' "$messages"; then
          fail "$1: the product noted WM_CLOSE without 1946 $setup before it"
        else
          echo "ok: $1: the product was ended before it noted anything of the setup"
        fi ;;
    *) fail "$1: the product noted '$notes', expected 1946 $setup and then WM_CLOSE 1001" ;;
  esac
  wait_for "! running $product_process" || fail "$1: the product is still running"
}

echo "--- -s, answered No"
start_product
wine 'C:\Package\setup.exe' -s >>"$prefix/setup.exe.out" 2>&1 </dev/null &
setup=$!
answer_box -p "$setup" Tab Return # to No
answer_box -p "$setup" Return     # the box that says the setup ends
wait_for_end "$setup"
expect_equal "declined: exit status" "$status" 2
grep -q '^WM_CLOSE' "$messages" && fail "declined: the product was asked to close"
kill -0 "$product_process" 2>/dev/null || fail "declined: the product ended"

echo "--- -s, answered Yes"
WINEDEBUG=+pid,+msg wine 'C:\Package\setup.exe' -s >"$prefix/asked.out" 2>&1 </dev/null &
setup=$!
answer_box -p "$setup" Return
wait_for_end "$setup"
expect_equal "asked: exit status" "$status" 0
expect_closed_by asked "$prefix/asked.out"

echo "--- -install -s"
start_product
WINEDEBUG=+pid,+msg wine 'C:\Package\setup.exe' -install -s >"$prefix/not-asked.out" 2>&1 </dev/null
expect_equal "not asked: exit status" "$?" 0
expect_closed_by "not asked" "$prefix/not-asked.out"
xdotool search --name '^Pictorva Setup$' >/dev/null 2>&1 && fail "not asked: a box is open"
e2e_end
