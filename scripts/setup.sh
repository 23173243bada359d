#!/usr/bin/env bash
# Installs what building and testing Pennaloft needs: Debian packages (only the missing ones)
# and the page's npm packages (only when the lock file changed). Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  g++ cmake ninja-build pkg-config git python3
  libgtk-4-dev libwebkitgtk-6.0-dev webkit2gtk-driver libbrotli-dev libgtest-dev googletest
  chromium xvfb xauth xdotool
  opentype-sanitizer python3-fonttools python3-pdfminer poppler-utils imagemagick openssl
  openbox x11-utils procps
  dbus dbus-x11 at-spi2-core python3-pyatspi
  libsodium-dev
  dpkg-dev fakeroot lintian desktop-file-utils appstream man-db
  libopencv-dev libopencv-contrib-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is needed; this machine has $(node --version)." >&2
  exit 1
fi

stamp=node_modules/.pennaloft-lock
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
