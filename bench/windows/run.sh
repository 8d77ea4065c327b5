#!/usr/bin/env bash
# The Windows figures of bench/run (figure 7), when this machine has the
# Windows Qt that scripts/windows builds; otherwise it says so and stops.
#
#   bench/windows/run.sh LINUX_BENCH_BUILD [--quick]
#
# with DISPLAY naming bench/run's X server. Builds the Windows programs and
# the two Windows benchmark programs (Release, build/windows-bench, or
# VARDOLIN_WINDOWS_BENCH_BUILD_DIR), lays out the Windows folder with them in
# it, and under wine, in a prefix of its own whose server runs throughout:
#  - launch of vardolin.exe to its port chooser beside the minimal Qt window
#    (bench_wine_launch, a Linux program of the Linux bench build);
#  - Save PBook of vardolin.exe's own window and serial line against
#    kestrune-sim at the line rate on COM5 (bench_windows_save.exe).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
linux_build=${1:?usage: bench/windows/run.sh LINUX_BENCH_BUILD [--quick]}
quick=0
[ "${2:-}" = --quick ] && quick=1

cache=${VARDOLIN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vardolin-windows}
qt_prefix=$cache/qt-6.4.2-mingw
if [ ! -f "$qt_prefix/.complete" ]; then
  echo "bench/windows/run.sh: skipped: no Windows Qt in $qt_prefix (scripts/windows --qt-only builds it)"
  exit 0
fi
for tool in wine wineserver x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "bench/windows/run.sh: $tool is missing (scripts/windows installs it)" >&2; exit 1; }
done
launch=$linux_build/bench/bench_wine_launch
sim=$linux_build/unitsim/kestrune-sim
[ -x "$launch" ] && [ -x "$sim" ] || { echo "bench/windows/run.sh: no $launch or $sim" >&2; exit 1; }

build=${VARDOLIN_WINDOWS_BENCH_BUILD_DIR:-build/windows-bench}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DVARDOLIN_BUILD_TESTS=OFF -DVARDOLIN_BUILD_BENCH=ON \
  >"$build.configure.log" 2>&1 || { tail -30 "$build.configure.log"; exit 1; }
cmake --build "$build" -j 2 --target windows-folder bench_minimal_window bench_windows_save \
  >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vardolin-windows-bench.XXXXXX")
sim_pid=""
server_pid=""
export WINEPREFIX=$build/wine-prefix-bench WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The Windows folder, with the two benchmark programs beside vardolin.exe,
# so that each finds its DLLs there as a user's program does.
cp -r "$build/windows-package/Vardolin" "$work/Vardolin"
cp "$build/bench/windows/bench_minimal_window.exe" "$build/bench/windows/bench_windows_save.exe" \
  "$qt_prefix/bin/Qt6Test.dll" "$work/Vardolin/"

# The COM port of the save (and the prefix made once).
"$sim" --publish-dir "$work/ports" --line-rate --latency 20 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 400); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
device=$(head -n 1 "$work/sim.out")
[[ $device =~ ^/dev/pts/[0-9]+$ ]] || { echo "bench/windows/run.sh: kestrune-sim did not start" >&2; exit 1; }
WINE_COM_PREFIX=$WINEPREFIX WINE_RUN=wine source "$root/tests/windows/wine_com.sh"
map_com_ports 5 "$device"

# The prefix's server and its services run throughout, as a Windows
# desktop's do; each program is then a process start of its own.
wineserver -p >/dev/null 2>&1 &
server_pid=$!
wine cmd /c exit >/dev/null 2>&1 || true

runs=$([ "$quick" -eq 1 ] && echo 3 || echo 11)
rounds=$([ "$quick" -eq 1 ] && echo 1 || echo 3)
"$launch" --runs "$runs" --wine-run wine "$work/Vardolin/vardolin.exe" \
  "$work/Vardolin/bench_minimal_window.exe"
(cd "$work" && env -u WINEPATH \
   wine "$work/Vardolin/bench_windows_save.exe" --com 5 --rounds "$rounds" --latency 20) |
  tr -d '\r'
