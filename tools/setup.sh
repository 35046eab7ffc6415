#!/usr/bin/env bash
# Installs everything the build, the client and the tests need on Debian 12.
# Idempotent: a second run only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git file
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 wine64 fonts-wine
  xvfb xauth x11-utils xdotool imagemagick openbox dbus-x11 x11-xserver-utils
  weston xwayland at-spi2-core python3-pyatspi
  libgtk-3-dev libxext-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libssl-dev
  minisign
  fonts-wqy-zenhei python3 python3-pil
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 curl locales
  clang-format clang-tidy
  clang libclang-rt-14-dev
  nsis desktop-file-utils
)

# Wine takes its ANSI code page from the locale: the client's setting is the
# Chinese code page 936, so tests run Wine under zh_CN.UTF-8.
ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' && return 0
  [ "$(id -u)" -eq 0 ] || return 0
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_locale
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locale
