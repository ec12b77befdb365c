#!/usr/bin/env bash
# Runs one snippet of the guide under a fresh machine root, with the build tree's
# tools on PATH, and checks that its output holds each expected line.
#
#   run_snippet.sh BINDIR PROGRAM PROMPT EXPECTED-LINE...
set -euo pipefail
bin=$1 program=$2 prompt=$3
shift 3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/windows"
printf '[Control]\nLogDir=%s\nErrorPopup=No\nShowDeviceDialog=no\n' "$root" >"$root/windows/qrvlx.ini"
output=$(cd "$root" && PATH="$bin:$PATH" QRVLX_ROOT=$root QRVLX_TIME_SCALE=20 "$program" "$prompt" 2>&1) || {
  echo "$output"
  echo "FAIL: $program ended with an error"
  exit 1
}
for expected in "$@"; do
  grep -qxF -- "$expected" <<<"$output" || {
    echo "$output"
    echo "FAIL: no line \"$expected\""
    exit 1
  }
done
