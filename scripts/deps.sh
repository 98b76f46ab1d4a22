#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Both ./run.sh and ./test.sh call this; it is the one list of packages.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools qt5-image-formats-plugins
  libdxflib-dev libpng-dev zlib1g-dev libjpeg-dev libtiff-dev libgeotiff-dev libopenjp2-7-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core
)
# Independent readers and tools the tests check our files with.
TEST_PACKAGES=(
  python3 python3-ezdxf python3-pil librsvg2-bin libxml2-utils ghostscript hp2xx gdal-bin
  libopenjp2-tools imagemagick
  xvfb xauth locales binutils
)

# clang and its libFuzzer runtime, for scripts/fuzz.sh only (not part of CI).
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The peers and readers the benchmarks measure against, for scripts/fidelity.sh,
# scripts/outline_fidelity.sh (with the fonts its glyph drawings are made of) and the codec
# benchmark only (not part of CI).
BENCH_PACKAGES=(python3-numpy python3-scipy python3-pil python3-ezdxf librsvg2-bin potrace imagemagick
  libjpeg-turbo-progs fonts-dejavu-core fonts-urw-base35 fonts-liberation2 fonts-ipafont-gothic fonts-symbola)

want=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" = "--test" ]; then want+=("${TEST_PACKAGES[@]}"); fi
if [ "${1:-}" = "--fuzz" ]; then want+=("${FUZZ_PACKAGES[@]}"); fi
if [ "${1:-}" = "--bench" ]; then want+=("${BENCH_PACKAGES[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
