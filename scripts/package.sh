#!/usr/bin/env bash
# Builds the Debian package build-package/pennaloft_<version>_<arch>.deb: the shipped program
# alone (no test build), compiled with Debian's hardening flags, then CPack's DEB generator.
# With --check it then inspects the package: its control data and file list, lintian (no
# error allowed), and the program installed into a throwaway root, started under Xvfb until
# its window opens. Nothing is installed into the system.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
out=build-package
# dpkg-buildflags gives the flags Debian builds its packages with (hardening included); CMake
# reads no CPPFLAGS, so the preprocessor's go in with the compilers'.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DPENNALOFT_AUTOMATION=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$out" --target pennaloft
rm -f "$out"/*.deb
(cd "$out" && cpack -G DEB)
deb=$(ls "$out"/pennaloft_*.deb)
echo "package: $deb"
$check || exit 0

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
failures=0
fail() { echo "check: $*" >&2; failures=$((failures + 1)); }

echo "== dpkg-deb --info"
info=$(dpkg-deb --info "$deb")
echo "$info"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libgtk-4-1 libwebkitgtk-6.0-4 libbrotli1; do
  [[ "$depends" == *"$library"* ]] || fail "Depends names no $library: $depends"
done

echo "== dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for path in \
  ./usr/bin/pennaloft \
  ./usr/share/applications/app.pennaloft.Pennaloft.desktop \
  ./usr/share/metainfo/app.pennaloft.Pennaloft.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/app.pennaloft.Pennaloft.svg \
  ./usr/share/icons/hicolor/32x32/apps/app.pennaloft.Pennaloft.png \
  ./usr/share/icons/hicolor/128x128/apps/app.pennaloft.Pennaloft.png \
  ./usr/share/man/man1/pennaloft.1.gz \
  ./usr/share/doc/pennaloft/copyright \
  ./usr/share/doc/pennaloft/changelog.gz; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
if grep -v '^drwxr-xr-x\|^-rw-r--r--\|^-rwxr-xr-x' <<<"$contents" | grep -q .; then
  fail "files or folders with unusual modes"
fi
if awk '{print $2}' <<<"$contents" | grep -vqx 'root/root'; then
  fail "files not owned by root"
fi

echo "== lintian"
status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || status=$?
# Run as root, lintian says so; that is no finding about the package.
grep -v 'running with root privileges' "$out/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

echo "== installed into a throwaway root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root home=$work/home
mkdir -p "$root" "$home"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/app.pennaloft.Pennaloft.desktop" || fail "desktop-file-validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/pennaloft" --version) || fail "--version failed"
[ "$got" = "Pennaloft $version" ] || fail "--version printed \"$got\""
# Under Xvfb with a window manager (the web view paints only in a managed window): start the
# installed program with a home of its own, wait until its window shows the page (more than a
# few colours), keep a screenshot to look at, and end it.
started=$(cat <<'SCRIPT'
root=$1 home=$2 shot=$3
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
# A bus of its own that no one listens on: the program is unique per session bus, and one
# already running on the desktop's bus would take the start over and leave no window here.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/bus
openbox & manager=$!
# A session of its own, so that WebKit's helper processes, which end a moment after the program,
# can be waited for before the throwaway home is removed.
setsid "$root/usr/bin/pennaloft" & program=$!
shown=false
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$program" 2>/dev/null || break
  id=$(xdotool search --onlyvisible --name '^Pennaloft$' 2>/dev/null | head -1 || true)
  if [ -n "$id" ] && import -window "$id" "$shot" 2>/dev/null \
     && [ "$(convert "$shot" -format %k info:)" -gt 64 ]; then
    shown=true
    break
  fi
  sleep 0.1
done
kill "$program" "$manager" 2>/dev/null || true
wait "$program" "$manager" 2>/dev/null || true
deadline=$((SECONDS + 20))
while pgrep -s "$program" >/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
if pgrep -s "$program" >/dev/null; then
  echo "processes of the installed program outlived it by 20 s" >&2
  exit 1
fi
$shown
SCRIPT
)
mkdir -p .test-out/package
if xvfb-run -a -s "-screen 0 1600x1200x24" bash -c "$started" _ "$root" "$home" "$PWD/.test-out/package/window.png"; then
  echo "the installed program opened its window: .test-out/package/window.png"
else
  fail "the installed program did not open its window"
fi

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check: passed ($deb)"
