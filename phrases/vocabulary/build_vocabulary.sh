#!/usr/bin/env bash
# Builds the standard prompt files D and S from words.txt. Each word is spoken by
# espeak-ng, trimmed and converted by sox to 8-bit PCM at 6000 and 8000 Hz, and
# packed by ipftool into VOX prompt files at 24 kbit/s (6 kHz ADPCM) and 32 kbit/s
# (8 kHz ADPCM). Prompt numbers that words.txt does not list hold short silence.
#
# usage: build_vocabulary.sh IPFTOOL WORDS OUTDIR
# makes OUTDIR/24k/D.ipf, OUTDIR/24k/S.ipf, OUTDIR/32k/D.ipf and OUTDIR/32k/S.ipf
set -euo pipefail
ipftool=$1
words=$2
out=$3

for tool in espeak-ng sox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "vocabulary: $tool not found; the standard prompt files D and S are not built" \
         "(scripts/setup installs it)" >&2
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One job per word: speak it, then make the 6 kHz and 8 kHz versions with the
# silence before and after the word cut off and a short pause added.
speak() {
  local work=$1 name=$2 text=$3
  espeak-ng -w "$work/$name.wav" "$text"
  for rate in 6000 8000; do
    sox "$work/$name.wav" -r "$rate" -c 1 -b 8 -e unsigned-integer "$work/$name-$rate.wav" \
      silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0 0.04
  done
}
export -f speak

grep -v '^#' "$words" | while read -r file number text; do
  [ -n "$text" ] && printf '%s\0%s_%s\0%s\0' "$work" "$file" "$number" "$text"
done | xargs -0 -n 3 -P "$(nproc)" bash -c 'speak "$@"' _

build() {  # build FILE RATE TYPE DIR
  local file=$1 rate=$2 type=$3 dir=$4 last inputs=()
  last=$(awk -v f="$file" '$1 == f && $2 > m { m = $2 } END { print m }' "$words")
  for ((n = 1; n <= last; n++)); do
    if [ -f "$work/${file}_$n-$rate.wav" ]; then
      inputs+=("$work/${file}_$n-$rate.wav")
    else
      inputs+=("@silence:150")
    fi
  done
  mkdir -p "$out/$dir"
  "$ipftool" build "$out/$dir/$file.ipf.tmp" --type "$type" "${inputs[@]}"
  mv "$out/$dir/$file.ipf.tmp" "$out/$dir/$file.ipf"
}

for file in D S; do
  build "$file" 6000 0 24k
  build "$file" 8000 1 32k
done
echo "vocabulary: built D and S in $out/24k and $out/32k"
