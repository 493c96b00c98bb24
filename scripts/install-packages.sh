#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose, and says so in one line per step;
# the package manager's own output goes to a log file, named (with its end) only if a step fails.
#   install-packages.sh build    what building and running lyapunov and lyapunov-export need
#   install-packages.sh package  the above, and dpkg-dev for the Debian package's dependencies
#   install-packages.sh test     the above, and everything the test suite uses (the default)
set -euo pipefail

build_packages=(cmake g++ make pkg-config libsdl2-dev libhwy-dev libpng-dev libcli11-dev libopenexr-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libcpp-httplib-dev libjs-leaflet)
package_packages=(dpkg-dev)
test_packages=(
  clang-format libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps imagemagick netpbm python3-pil tmux file openexr openimageio-tools time ffmpeg
  chromium chromium-driver python3-selenium
  clang-14 libclang-rt-14-dev
)

purpose=${1:-test}
case "$purpose" in
  build) steps=(build) ;;
  package) steps=(build package) ;;
  test) steps=(build package test) ;;
  *)
    echo "usage: install-packages.sh [build|package|test]" >&2
    exit 2
    ;;
esac

# missing_of NAME...: those of the packages that are not installed.
missing_of() {
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || echo "$package"
  done
}

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
log=""
lists_updated=false

# run_logged WHAT COMMAND...: runs the command with its output in the log; on failure, names the
# log, shows its end and ends the script.
run_logged() {
  local what=$1
  shift
  [[ -n "$log" ]] || log=$(mktemp "${TMPDIR:-/tmp}/lyapunov-install-XXXXXX.log")
  if ! "$@" >>"$log" 2>&1 </dev/null; then
    echo "packages: $what failed; the package manager's output is in $log, ending:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
}

# install_step WHY PACKAGE...: installs those that are missing, in one line of output.
install_step() {
  local why=$1
  shift
  local missing
  mapfile -t missing < <(missing_of "$@")
  if [[ ${#missing[@]} -eq 0 ]]; then
    echo "packages: $why: all installed"
    return
  fi
  echo "packages: installing $why: ${missing[*]}"
  if ! $lists_updated; then
    run_logged "updating the package lists" "${sudo_cmd[@]}" apt-get update
    lists_updated=true
  fi
  run_logged "installing ${missing[*]}" "${sudo_cmd[@]}" apt-get install -y \
    --no-install-recommends "${missing[@]}"
}

for step in "${steps[@]}"; do
  case "$step" in
    build) install_step "the compiler and the libraries to build and run the programs" \
      "${build_packages[@]}" ;;
    package) install_step "the tool that finds the Debian package's dependencies" \
      "${package_packages[@]}" ;;
    test) install_step "the test suite's tools (formatting, GoogleTest, clang's fuzzer, X, tmux)" \
      "${test_packages[@]}" ;;
  esac
done
[[ -z "$log" ]] || rm -f "$log"
