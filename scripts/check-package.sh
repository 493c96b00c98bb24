#!/usr/bin/env bash
# Builds the Debian package in a configured and built tree (cpack -G DEB) and checks it: its
# control fields, that it holds the two programs and their manual pages and nothing else, and
# that the programs it holds run. Usage: check-package.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)

fail() {
  echo "package: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(lyapunov VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
[[ -n "$version" ]] || fail "no project version in CMakeLists.txt"
architecture=$(dpkg --print-architecture)
package="$build/lyapunov_${version}_${architecture}.deb"

log="$build/cpack.log"
rm -f "$package"
if ! (cd "$build" && cpack -G DEB) >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  fail "cpack failed; its output is in $log"
fi
[[ -f "$package" ]] || fail "cpack made no $package (see $log)"

# field NAME: the value of one control field.
field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == lyapunov ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$architecture" ]] || fail "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
# The libraries the programs link, found by dpkg-shlibdeps; SDL2 only recommended.
depends=$(field Depends)
for library in libc6 libpng16-16 libopenexr-3-1-30; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: '$depends'"
done
[[ "$depends" != *sdl* ]] || fail "Depends names SDL2, which is loaded only for a window"
[[ $(field Recommends) == libsdl2-2.0-0 ]] || fail "Recommends is '$(field Recommends)'"

# Exactly these files, at these modes; directories aside.
files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)
expected=$(
  cat <<EOF
-rw-r--r-- ./usr/share/man/man1/lyapunov-export.1.gz
-rw-r--r-- ./usr/share/man/man1/lyapunov-serve.1.gz
-rw-r--r-- ./usr/share/man/man1/lyapunov.1.gz
-rwxr-xr-x ./usr/bin/lyapunov
-rwxr-xr-x ./usr/bin/lyapunov-export
-rwxr-xr-x ./usr/bin/lyapunov-serve
EOF
)
[[ "$files" == "$(sort <<<"$expected")" ]] ||
  fail "the files are not the expected ones:"$'\n'"$(diff <(sort <<<"$expected") <(echo "$files"))"

# What the package holds works: the programs tell the package's version, the pages are manual
# pages of that version.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/lyapunov-package-XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
for program in lyapunov lyapunov-export lyapunov-serve; do
  said=$("$unpacked/usr/bin/$program" --version) || fail "$program --version failed"
  [[ "$said" == "$program $version" ]] || fail "$program --version says '$said'"
  title=$(gzip -dc "$unpacked/usr/share/man/man1/$program.1.gz" | sed -n 1p)
  [[ "$title" == ".TH ${program^^} 1 "*"\"lyapunov $version\""* ]] ||
    fail "$program.1 begins '$title'"
done
file "$unpacked/usr/bin/lyapunov" | grep -q ', stripped' || fail "lyapunov is not stripped"

echo "package: $(basename "$package"), $(wc -l <<<"$files") files, depends on $depends"
