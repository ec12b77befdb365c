#!/usr/bin/env bash
# Speaks the demo's prompts (prompts.txt) with espeak-ng and converts each one to
# 8 kHz 8-bit PCM with sox and then to VOX ADPCM at 32 kbit/s with voxconv.
#
# usage: build_prompts.sh VOXCONV PROMPTS OUTDIR
set -euo pipefail
voxconv=$1
prompts=$2
out=$3

for tool in espeak-ng sox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "ivr-demo: $tool not found; the demo prompts are not built (scripts/setup installs it)" >&2
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
grep -v '^#' "$prompts" | while read -r name text; do
  [ -n "$text" ] || continue
  espeak-ng -w "$work/$name.wav" "$text"
  sox "$work/$name.wav" -r 8000 -c 1 -b 8 -e unsigned-integer "$work/$name-8k.wav" pad 0 0.2
  "$voxconv" encode --type 1 "$work/$name-8k.wav" "$out/$name.vox"
  cp "$work/$name-8k.wav" "$out/$name.wav"
done
