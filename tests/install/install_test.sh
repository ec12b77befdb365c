#!/usr/bin/env bash
# The installed product as its users get it, one part per ctest entry:
#
#   install_test.sh tree      BUILD WORK   cmake --install into WORK/prefix: the layout,
#                                          versioned libraries, $ORIGIN RUNPATHs, no
#                                          build path in any file
#   install_test.sh moved     BUILD WORK   a copy of WORK/prefix elsewhere: tools and demo run
#   install_test.sh consumers BUILD WORK   the example built out of tree with only
#                                          CMAKE_PREFIX_PATH, a pkg-config application,
#                                          a package version that cannot match
#   install_test.sh deb       BUILD WORK   the Debian package: control data, contents,
#                                          its programs run from an unpacked copy
#   install_test.sh deb-root  BUILD WORK   dpkg --root installs and removes it (root only)
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(cd "$here/../.." && pwd)
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The demo run from a folder: the call completes and what the caller heard is there.
run_demo() {
  local demo=$1 out=$2
  shift 2
  "$@" "$demo" --out "$out" --scale 40 >"$out.txt" 2>&1 || { cat "$out.txt"; fail "$demo did not complete"; }
  tail -n 1 "$out.txt" | grep -qx "Done: $out" || { cat "$out.txt"; fail "$demo: no Done line"; }
  test -s "$out/caller-heard.wav" || fail "$demo: no caller-heard.wav"
}

# The tools of a tree run: a conversion, a prompt file listing, a phrase expansion.
run_tools() {
  local bin=$1 data=$2 scratch=$3
  mkdir -p "$scratch"
  "$bin/voxconv" encode --type 1 "$data/ivr-demo/welcome.wav" "$scratch/welcome.vox" || fail "$bin/voxconv"
  "$bin/ipftool" list "$data/prompts/32k/D.ipf" >/dev/null || fail "$bin/ipftool"
  "$bin/qrvlx-phrase" --expand "mny=2.5" | grep -q 'D\.' || fail "$bin/qrvlx-phrase"
  "$bin/farend" --help >/dev/null || fail "$bin/farend"
}

check_tree() {
  rm -rf "$prefix"
  mkdir -p "$work"
  cmake --install "$build" --prefix "$prefix" >"$work/install.txt" || { cat "$work/install.txt"; fail "cmake --install"; }

  local expected=(
    bin/voxconv bin/ipftool bin/qrvlx-phrase bin/farend bin/ivr-demo bin/dialette
    bin/qrvlx-setup bin/qrvlx-launcher lib/qrvlx/setup lib/qrvlx/launcher
    lib/libqrvlx.so lib/libqrvlx.so.2 lib/libqrvlx_platform.so.2 lib/libverbsapi.so.2
    lib/qrvlx/libqrvlx_dialogic.so lib/qrvlx/libspeech.so lib/qrvlx/libttsdest.so
    lib/qrvlx/libsrlmt.so lib/qrvlx/libdxxmt.so lib/qrvlx/libdtimt.so lib/qrvlx/libfaxmt.so
    lib/qrvlx/libmnti.so lib/qrvlx/libgc.so lib/qrvlx/libtapi32.so
    include/qrvlx/qrvlx.h include/qrvlx/verbsapi.h include/qrvlx/farend.h include/qrvlx/tapi_farend.h
    share/qrvlx/prompts/24k/D.ipf share/qrvlx/prompts/32k/S.ipf share/qrvlx/ivr-demo/welcome.vox
    share/qrvlx/qrvlx.ini share/qrvlx/examples/ivr-demo/CMakeLists.txt share/qrvlx/examples/ivr-demo/main.cpp
    share/qrvlx/examples/python/bank.py
    lib/cmake/qrvlx/qrvlx-config.cmake lib/cmake/qrvlx/qrvlx-config-version.cmake
    lib/cmake/qrvlx/qrvlx-targets.cmake lib/pkgconfig/qrvlx.pc lib/pkgconfig/verbsapi.pc
  )
  for path in "${expected[@]}"; do
    test -e "$prefix/$path" || fail "missing $path"
  done
  # The runtime's family names are links to the one runtime, and only in the private
  # folder: the loader never finds a libgc.so of ours in the public one.
  test "$(readlink "$prefix/lib/qrvlx/libdxxmt.so")" = libqrvlx_dialogic.so || fail "libdxxmt.so is not a link to the runtime"
  test ! -e "$prefix/lib/libgc.so" || fail "a runtime name in the public library folder"
  readelf -d "$prefix/lib/libqrvlx.so" | grep -q 'SONAME.*\[libqrvlx\.so\.2\]' || fail "libqrvlx.so: SONAME"
  readelf -d "$prefix/lib/libqrvlx_platform.so.2" | grep -q 'SONAME.*\[libqrvlx_platform\.so\.2\]' || fail "platform: SONAME"

  # Every ELF file's RUNPATH is $ORIGIN-relative; no other file names the build or the
  # source tree.
  local file
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
      local runpath
      runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
      case $runpath in
        '' | '$ORIGIN' | '$ORIGIN/'*) ;;
        *) fail "$file: RUNPATH $runpath" ;;
      esac
      readelf -d "$file" | grep -q '(RPATH)' && fail "$file: an RPATH"
    elif grep -qF -e "$build" -e "$source_tree" "$file"; then
      fail "$file names the build tree"
    fi
  done < <(find "$prefix" -type f -print0)
}

check_moved() {
  test -d "$prefix" || fail "no installed tree (install_tree runs first)"
  local moved=$work/moved/elsewhere
  rm -rf "$work/moved"
  mkdir -p "$work/moved"
  cp -a "$prefix" "$moved"
  run_tools "$moved/bin" "$moved/share/qrvlx" "$work/moved/scratch"
  run_demo "$moved/bin/ivr-demo" "$work/moved/demo" env -u QRVLX_RUNTIME_DIR -u LD_LIBRARY_PATH
  check_python "$moved"
}

# The Python module of a tree imports from the tree's Python folder and finds its
# library there. A sanitized module needs the sanitizer runtime loaded first.
check_python() {
  local tree=$1 module libraries preload=
  module=$(compgen -G "$tree/lib/python3*/site-packages/qrvlx.*.so" | head -n 1)
  test -n "$module" || fail "no Python module in $tree"
  test -f "$(dirname "$module")/qrvlx.pyi" || fail "no type stubs beside $module"
  libraries=$(ldd "$module")
  if grep -q libasan <<<"$libraries"; then
    preload="$(awk '/libasan/ {print $3}' <<<"$libraries") $(awk '/libstdc\+\+/ {print $3}' <<<"$libraries")"
  fi
  env -u LD_LIBRARY_PATH LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$(dirname "$module")" \
    QRVLX_ROOT="$work/moved/python-root" /usr/bin/python3 -c 'import qrvlx; qrvlx.Form().add_line("Line1").Version' ||
    fail "the installed Python module does not import"
}

check_consumers() {
  test -d "$prefix" || fail "no installed tree (install_tree runs first)"
  local consumers=$work/consumers
  rm -rf "$consumers"
  mkdir -p "$consumers"
  # Nothing of this shell's environment but the programs' folders.
  local clean=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$consumers")

  # The installed example, configured out of tree with nothing but the prefix.
  "${clean[@]}" cmake -S "$prefix/share/qrvlx/examples/ivr-demo" -B "$consumers/example" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$consumers/example.txt" 2>&1 &&
    "${clean[@]}" cmake --build "$consumers/example" -j2 >>"$consumers/example.txt" 2>&1 ||
    { cat "$consumers/example.txt"; fail "the installed example does not build"; }
  run_demo "$consumers/example/ivr-demo" "$consumers/demo" env -i

  # One file, built with pkg-config's flags alone, answers a ring and plays a prompt.
  local flags
  flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs qrvlx) || fail "pkg-config qrvlx"
  # shellcheck disable=SC2086
  g++ "$here/ring_app.cpp" $flags -o "$consumers/ring_app" || fail "the pkg-config application does not build"
  local root=$consumers/root
  mkdir -p "$root/windows"
  env -i "QRVLX_ROOT=$root" QRVLX_TIME_SCALE=40 \
    "$consumers/ring_app" "$prefix/bin/farend" "$prefix/share/qrvlx/ivr-demo/welcome.vox" >"$consumers/ring.txt" 2>&1 ||
    { cat "$consumers/ring.txt"; fail "the pkg-config application"; }
  grep -qx "answered and played" "$consumers/ring.txt" || { cat "$consumers/ring.txt"; fail "no call"; }
  compgen -G "$root/farend/line1/*-play.wav" >/dev/null || fail "the caller heard nothing"

  # A version of another major number is refused, saying which one was found.
  mkdir -p "$consumers/major3"
  cat >"$consumers/major3/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(major3 LANGUAGES NONE)
find_package(qrvlx 3 REQUIRED)
EOF
  if "${clean[@]}" cmake -S "$consumers/major3" -B "$consumers/major3/build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$consumers/major3.txt" 2>&1; then
    fail "find_package(qrvlx 3) succeeded"
  fi
  grep -q 'requested version "3"' "$consumers/major3.txt" &&
    grep -q 'version: 2\.0' "$consumers/major3.txt" || { cat "$consumers/major3.txt"; fail "no clear version message"; }
}

deb_file() { echo "$work/deb/qrvlx_2.0_$(dpkg --print-architecture).deb"; }

check_deb() {
  rm -rf "$work/deb"
  mkdir -p "$work/deb"
  (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/deb/cpack.txt" 2>&1) || { cat "$work/deb/cpack.txt"; fail "cpack"; }
  local deb
  deb=$(deb_file)
  test -f "$deb" || { ls "$work/deb"; fail "no $deb"; }

  local info
  info=$(dpkg-deb --info "$deb")
  grep -qx ' Package: qrvlx' <<<"$info" || fail "package name: $info"
  grep -qx ' Version: 2.0' <<<"$info" || fail "version: $info"
  grep -q '^ Depends:.*libspandsp' <<<"$info" || fail "Depends lacks the runtime's spandsp: $info"
  grep -q '^ Depends:.*libasound2' <<<"$info" || fail "Depends lacks ALSA: $info"
  grep -qE '^ +[0-9]+ bytes, .*(preinst|postinst|prerm|postrm|config)' <<<"$info" && fail "maintainer scripts: $info"

  local contents
  contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
  grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' && fail "files outside /usr"
  for path in ./usr/bin/ivr-demo ./usr/lib/libqrvlx.so.2 ./usr/lib/qrvlx/libdxxmt.so \
              ./usr/include/qrvlx/qrvlx.h ./usr/share/qrvlx/prompts/32k/D.ipf ./usr/lib/pkgconfig/qrvlx.pc; do
    grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
  done

  dpkg-deb -x "$deb" "$work/deb/unpacked"
  run_tools "$work/deb/unpacked/usr/bin" "$work/deb/unpacked/usr/share/qrvlx" "$work/deb/scratch"
}

check_deb_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: dpkg --root needs root"
    exit 77
  fi
  local deb
  deb=$(deb_file)
  test -f "$deb" || fail "no package (install_deb runs first)"
  local root=$work/dpkg-root
  rm -rf "$root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The scratch database knows none of the libraries the package depends on.
  dpkg --root="$root" --force-depends -i "$deb" >"$root.txt" 2>&1 ||
    { cat "$root.txt"; fail "dpkg -i"; }
  test -x "$root/usr/bin/voxconv" || fail "dpkg -i installed no voxconv"
  dpkg --root="$root" -r qrvlx >>"$root.txt" 2>&1 || { cat "$root.txt"; fail "dpkg -r"; }
  local left
  left=$(find "$root" -path "$root/var" -prune -o \( -type f -o -type l \) -print)
  test -z "$left" || fail "dpkg -r left: $left"
}

case $mode in
  tree) check_tree ;;
  moved) check_moved ;;
  consumers) check_consumers ;;
  deb) check_deb ;;
  deb-root) check_deb_root ;;
  *) fail "unknown part $mode" ;;
esac
echo "OK: $mode"
