#!/bin/bash
# Centre-line fidelity on the drawing kinds of real work (not run in CI): for each kind
# draws a picture with its truth (make_drawing --kind), traces it with default options
# and with arcs on, and prints fidelity.py --centre's figures per stroke width beside a
# plain thinning of the same bitmap.
#
#   scripts/centreline_fidelity.sh BUILD_DIR [SIZE] [WORK_DIR] [KIND ...]
#
# KIND is cad, hand, close, text, real (the four at once, a quarter each) or mixed
# (make_drawing's own drawing); all six by default. FIDELITY_SEED=N draws other
# pictures; FIDELITY_OPTS adds vectorize_bench options to both runs (for example
# "--tolerance 1.5 --opt IsSmartTrace=1");
# FIDELITY_SKELETON=0 leaves the plain thinning out.
set -euo pipefail
build=${1:?usage: centreline_fidelity.sh BUILD_DIR [SIZE] [WORK_DIR] [KIND ...]}
size=${2:-2000}
work=${3:-$(mktemp -d)}
shift $(( $# < 3 ? $# : 3 ))
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(cad hand close text real mixed)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
skeleton=(--plain-skeleton)
[ "${FIDELITY_SKELETON:-1}" = 0 ] && skeleton=()
read -r -a opts <<< "${FIDELITY_OPTS:-}"
for kind in "${kinds[@]}"; do
    kindArg=(--kind "$kind")
    [ "$kind" = mixed ] && kindArg=()
    "$build/bench/make_drawing" "$work/$kind.png" "$size" --truth "$work/$kind.json" \
        --seed "${FIDELITY_SEED:-20261212}" "${kindArg[@]}" >/dev/null
    "$build/bench/vectorize_bench" "$work/$kind.png" --mode 0 --units 4 "${opts[@]}" \
        --out "$work/$kind-default" --format 0 >/dev/null
    "$build/bench/vectorize_bench" "$work/$kind.png" --mode 0 --units 4 --arcs "${opts[@]}" \
        --out "$work/$kind-arcs" --format 0 >/dev/null
    echo "== $kind"
    /usr/bin/python3 "$here/fidelity.py" --centre "${skeleton[@]}" "$work/$kind.png" "$work/$kind.json" \
        "default=$work/$kind-default.dxf" "arcs=$work/$kind-arcs.dxf"
done
