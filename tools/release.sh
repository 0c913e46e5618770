#!/usr/bin/env bash
# Makes the release packages in dist/, both by CMake's own packaging (install rules and CPack) from
# release builds of their own:
#
#   dist/prx2sdf-VERSION-windows-x64.zip   PRX2SDF.EXE, GABLEV14.EXE (static, stripped, with their
#                                          version resources) and README.TXT (CR LF) for the office
#   dist/prx2sdf_VERSION_amd64.deb         /usr/bin/prx2sdf and gablev14, their manual pages, the
#                                          README, copyright and change log
#
# and checks what it made: the zip holds exactly those three files, README.TXT is CR LF
# throughout, each EXE needs no DLL of the compiler's, has no symbols and carries the version;
# lintian finds no error in the Debian package (its warnings are shown). VERSION is the one of
# project() in CMakeLists.txt.
#
# Settings (environment):
#   PRX_RELEASE_BUILD          build folder of the Linux programs (default: build-release)
#   PRX_RELEASE_WINDOWS_BUILD  build folder of the Windows programs
#                              (default: build-release-windows)
#   PRX_DIST                   where the packages go (default: dist)
# (folders relative to the source folder, or absolute)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh build release

in_root() { if [[ $1 == /* ]]; then echo "$1"; else echo "$root/$1"; fi; }
linux_build=$(in_root "${PRX_RELEASE_BUILD:-build-release}")
win_build=$(in_root "${PRX_RELEASE_WINDOWS_BUILD:-build-release-windows}")
dist=$(in_root "${PRX_DIST:-dist}")
jobs=$(nproc 2>/dev/null || echo 2)
step() { echo "== $*"; }
fail() {
  echo "release: $*" >&2
  exit 1
}

# BUILD: runs CPack in BUILD and moves the one package it made into dist/; its path in $package.
make_package() {
  local build=$1 made
  rm -rf "$build/cpack"
  (cd "$build" && cpack -B "$build/cpack" >/dev/null)
  made=$(find "$build/cpack" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \))
  [[ -n $made && $(wc -l <<<"$made") == 1 ]] || fail "CPack in $build made no single package"
  package=$dist/$(basename "$made")
  mv "$made" "$package"
}

mkdir -p "$dist"
rm -f "$dist"/prx2sdf[-_]*.zip "$dist"/prx2sdf[-_]*.deb

# Debian's own compiler and linker flags for its packages, all hardening included.
step "Debian package (release build in $linux_build)"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DPRX_TESTS=OFF -DPRX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$linux_build" -j "$jobs" >/dev/null
make_package "$linux_build"
deb=$package
version=$(dpkg-deb -f "$deb" Version)

step "Windows zip (release build in $win_build)"
cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPRX_TESTS=OFF -DPRX_BENCH=OFF >/dev/null
cmake --build "$win_build" -j "$jobs" --target prx2sdf gablev14 >/dev/null
make_package "$win_build"
zip=$package
[[ $(basename "$zip") == "prx2sdf-$version-windows-x64.zip" ]] ||
  fail "$zip does not carry the version $version of the Debian package"

step "Checking $(basename "$zip")"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/prxrelease.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
unzip -q "$zip" -d "$tmp/zip"
listed=$(cd "$tmp/zip" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[[ $listed == "GABLEV14.EXE PRX2SDF.EXE README.TXT " ]] || fail "the zip holds: $listed"
# Plain ASCII, every line ended by CR LF: as many CRs as LFs as lines ending in CR, the last
# byte an LF.
readme=$tmp/zip/README.TXT
crs=$(tr -cd '\r' <"$readme" | wc -c)
lfs=$(tr -cd '\n' <"$readme" | wc -c)
if [[ $crs != "$lfs" || $(grep -c $'\r$' "$readme") != "$lfs" || $(tail -c 1 "$readme") != "" ]]
then
  fail "README.TXT has a line that does not end in CR LF"
fi
if LC_ALL=C grep -q '[^[:print:][:space:]]' "$readme"; then fail "README.TXT is not plain ASCII"; fi
for exe in PRX2SDF.EXE GABLEV14.EXE; do
  if x86_64-w64-mingw32-objdump -p "$tmp/zip/$exe" |
    grep -qiE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
    fail "$exe needs a DLL of the compiler's run-time"
  fi
  [[ $(x86_64-w64-mingw32-nm "$tmp/zip/$exe" 2>&1) == *"no symbols"* ]] ||
    fail "$exe is not stripped"
  resource=$(x86_64-w64-mingw32-windres -J coff -O rc -i "$tmp/zip/$exe")
  for value in "\"ProductVersion\", \"$version\"" "\"FileVersion\", \"$version\"" \
    "\"OriginalFilename\", \"$exe\"" '"ProductName", "' '"FileDescription", "'; do
    grep -qF "$value" <<<"$resource" || fail "$exe: its version resource lacks $value"
  done
  echo "$exe: static, stripped, version resource $version:" \
    "$(sed -n 's/.*"FileDescription", "\(.*\)"/\1/p' <<<"$resource")"
done

step "Checking $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d' | sort >"$tmp/deb.list"
for f in usr/bin/prx2sdf usr/bin/gablev14 usr/share/man/man1/prx2sdf.1.gz \
  usr/share/man/man1/gablev14.1.gz usr/share/doc/prx2sdf/README.md \
  usr/share/doc/prx2sdf/copyright usr/share/doc/prx2sdf/changelog.gz; do
  grep -qxF "$f" "$tmp/deb.list" || fail "the Debian package lacks /$f"
done
# Errors fail the release; warnings are shown to be read. (Its notice that it runs as root is not.)
if ! lintian --fail-on error --display-level '>=warning' "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err"
then
  cat "$tmp/lintian" >&2
  grep -v 'running with root privileges' "$tmp/lintian.err" >&2 || true
  fail "lintian finds errors in $(basename "$deb")"
fi
if [[ -s $tmp/lintian ]]; then cat "$tmp/lintian"; else echo "lintian: no error, no warning"; fi

step "Made in $dist:"
stat -c '  %9s  %n' "$zip" "$deb"
