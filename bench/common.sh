# Set-up shared by the benchmark scripts: the Debian packages a run needs and
# a Release build of the program it measures. Sourced, never run.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# bench_install PACKAGE...: installs the packages named (none: nothing to do);
# the package lists are refreshed only when the first try fails.
bench_install() {
  [ $# -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null 2>&1 ||
    { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
}

# bench_build DIR TARGET [CMAKE-OPTION...]: TARGET built in Release in DIR,
# without the window and the tests.
bench_build() {
  local dir=$1 target=$2
  shift 2
  cmake -S "$bench_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARKELO_BUILD_APP=OFF \
    -DVARKELO_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" --target "$target" | grep -v '^\[' || true
}
