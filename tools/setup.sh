#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing: one `apt-get update`,
# then one `apt-get install -y`. Nothing is done when all are there, so every script calls it
# first. Needs root to install; run by anyone else it names what is missing and fails.
#
#   bash tools/setup.sh [TASK...]     (default: all)
#
#   build     the programs and the sample generator (tools/demo.sh)
#   test      every test of tools/test.sh
#   windows   the Windows executables and their check under wine (tools/windows_check.sh)
#   release   the release packages and their checks (tools/release.sh)
#   all       all of these (.ci/run)
#   bench     the benchmark's baseline reader and its profile (bench/speed.sh, bench/profile.sh),
#             not part of all
set -euo pipefail

packages_of() {
  case $1 in
    build) echo cmake g++ make ;;
    # unit tests and benchmarks; other dBASE readers of the tables; the terminal test; the fixed
    # date; the report's pages, read by a browser; the format check; exFAT sticks (through FUSE);
    # the table engine's fuzzing
    test) echo libgtest-dev libbenchmark-dev python3 python3-dbf python3-dbfread tmux faketime \
      chromium clang-format exfat-fuse exfatprogs clang-14 libclang-rt-14-dev ;;
    # the cross-build; wine runs it; the small sample folder is made by a Python script
    windows) echo g++-mingw-w64-x86-64 wine wine64 faketime tmux python3 ;;
    # CPack's Debian package (dpkg-shlibdeps, file), its check, the zip, and wine for its check
    release) echo dpkg-dev file lintian zip unzip g++-mingw-w64-x86-64 wine wine64 faketime ;;
    # pgdbf, the other reader the benchmark times; script (bsdutils), its terminal; perf
    bench) echo cmake g++ make pgdbf bsdutils linux-perf ;;
    *) return 1 ;;
  esac
}

tasks=()
for task in "${@:-all}"; do
  if [[ $task == all ]]; then tasks+=(build test windows release); else tasks+=("$task"); fi
done
wanted=()
for task in "${tasks[@]}"; do
  if ! list=$(packages_of "$task"); then
    echo "tools/setup.sh: unknown task '$task' (build, test, windows, release, all, bench)" >&2
    exit 2
  fi
  read -ra words <<<"$list"
  wanted+=("${words[@]}")
done

missing=()
for p in "${wanted[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if ((EUID != 0)); then
  echo "tools/setup.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run again:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "== Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
