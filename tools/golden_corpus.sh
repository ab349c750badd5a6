#!/bin/bash
# The world's golden corpus of a build: the digest lines of the levels below and the texts of quick
# saves, one file each in OUT_DIR, so that the corpora of two builds compare with `diff -r`. A change that
# only moves code leaves the corpus as it was.
#
# Usage: tools/golden_corpus.sh BUILD_DIR OUT_DIR [JOBS]   (JOBS processes at once, 4 unless given)
#
# - levels/NAME.digest: every level of the level tables (the list `--help` prints), ai_soak and
#   script_test, 2,000 ticks at seed 1 with no frame drawn (script_test at seed 0, which its checks
#   predict, to its end);
# - win/NAME.digest: three win runs to their end (at most 24,000 ticks);
# - tutorial.digest: the tutorial drawn at every frame in a small window under a recording that flies the
#   camera, places it, clicks, frames, groups and gives orders (the lesson's script reads the camera);
# - quicksave/NAME.*: three missions quick-saved (F5) at 30 s (.save-30s.txt, the save's text); and
#   saved at 30 s, loaded back (F8) at 33 s and saved again at 75 s (.reload.digest, .reload-75s.txt).
# Each .digest file ends with the program's exit status.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR [JOBS]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
jobs_at_once=${3:-4}
game="$build/brandelkorum"
zrk="$build/tools/zrk"
[ -x "$game" ] && [ -x "$zrk" ] || {
    echo "no $game or $zrk" >&2
    exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/levels" "$out/win" "$out/quicksave"

# run OUT_FILE ARGS...: the game's digest lines (and anything it says on stderr), then its exit status.
run()
{
    local file=$1
    shift
    local status=0
    "$game" --headless "$@" > "$file" 2>&1 || status=$?
    echo "exit $status" >> "$file"
}

# quick_save LEVEL TICKS RECORDING OUT_PREFIX: plays LEVEL on the key recording with a home of its own,
# writes its digest lines to OUT_PREFIX.digest and the text of the quick save it left to OUT_PREFIX.txt.
quick_save()
{
    local level=$1 ticks=$2 recording=$3 prefix=$4
    local d
    d=$(mktemp -d "$work/$level.XXXX")
    mkdir -p "$d/home"
    printf 'UI_REGISTER\n\n%b' "$recording" > "$d/keys.rec"
    (cd "$d" && export BRANDELKORUM_HOME="$d/home" && run "$prefix.digest" --level "$level" --ticks "$ticks" --dt 0.05 \
        --seed 1 --digest --size 64x48 --replay keys.rec)
    : > "$prefix.txt"
    local f
    while IFS= read -r f; do
        "$zrk" cat "$f" "$(basename "$f")" >> "$prefix.txt" 2>&1 || echo "no text in $(basename "$f")" >> "$prefix.txt"
    done < <(find "$d/home" -name '*.sav' | sort)
}

# The tutorial's player: keys and clicks (0.25 s frames) on the ships, harvester and crystals the lesson
# places, each camera placed level with its target so that the target is the middle of the screen.
tutorial_recording()
{
    cat << 'EOF'
UI_REGISTER

KeyDown 1.0000 CODE=37
KeyUp 2.0000 CODE=37
Camera 3.0000 POSITION={-8.0000 5.0000 10.0000} ROTATION={0 0 0}
MouseMove 3.0000 X=0.5000 Y=0.5000 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 3.2500
LeftMouseButtonUp 3.5000
LeftMouseButtonClick 3.5000
Camera 4.5000 POSITION={0.0000 5.0000 -9.0000} ROTATION={0 0 0}
MouseMove 4.5000 X=0.02 Y=0.02 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 4.7500
MouseMove 5.0000 X=0.1800 Y=0.1800 DELTA_X=0 DELTA_Y=0
MouseMove 5.2500 X=0.3400 Y=0.3400 DELTA_X=0 DELTA_Y=0
MouseMove 5.5000 X=0.5000 Y=0.5000 DELTA_X=0 DELTA_Y=0
MouseMove 5.7500 X=0.6600 Y=0.6600 DELTA_X=0 DELTA_Y=0
MouseMove 6.0000 X=0.8200 Y=0.8200 DELTA_X=0 DELTA_Y=0
MouseMove 6.2500 X=0.9800 Y=0.9800 DELTA_X=0 DELTA_Y=0
LeftMouseButtonUp 6.5000
KeyDown 7.0000 CODE=17
KeyDown 7.2500 CODE=49
KeyUp 7.5000 CODE=49
KeyHit 7.5000 CODE=49
KeyUp 7.7500 CODE=17
KeyDown 9.0000 CODE=9
KeyUp 9.2500 CODE=9
KeyHit 9.2500 CODE=9
Camera 10.5000 POSITION={-8.0000 5.0000 10.0000} ROTATION={0 0 0}
MouseMove 10.5000 X=0.3000 Y=0.8000 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 10.7500
LeftMouseButtonUp 11.0000
LeftMouseButtonClick 11.0000
KeyDown 11.7500 CODE=83
KeyUp 12.0000 CODE=83
KeyHit 12.0000 CODE=83
Camera 13.0000 POSITION={0.0000 5.0000 45.0000} ROTATION={0 0 0}
MouseMove 13.0000 X=0.5000 Y=0.5000 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 13.2500
LeftMouseButtonUp 13.5000
LeftMouseButtonClick 13.5000
Camera 19.0000 POSITION={-36.0000 3.0000 -6.0000} ROTATION={0 0 0}
MouseMove 19.0000 X=0.5000 Y=0.5000 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 19.2500
LeftMouseButtonUp 19.5000
LeftMouseButtonClick 19.5000
Camera 20.0000 POSITION={-45.0000 -20.0000 -15.0000} ROTATION={0 0 0}
MouseMove 20.0000 X=0.5000 Y=0.5000 DELTA_X=0 DELTA_Y=0
LeftMouseButtonDown 20.2500
LeftMouseButtonUp 20.5000
LeftMouseButtonClick 20.5000
EOF
}

# The runs, one line each: a shell command for the queue below.
tasks=()
for level in $("$game" --help | awk '/^levels/ { on = 1; next } on && NF { print $1 }') ai_soak; do
    tasks+=("run '$out/levels/$level.digest' --level $level --ticks 2000 --dt 0.05 --seed 1 --digest --draw-every 0")
done
tasks+=("run '$out/levels/script_test.digest' --level script_test --ticks 24000 --dt 0.05 --seed 0 --digest --draw-every 0")
for level in win_vav_02 win_stone_07 win_vav_10; do
    tasks+=("run '$out/win/$level.digest' --level $level --ticks 24000 --dt 0.05 --seed 1 --digest --draw-every 0")
done
tutorial_recording > "$work/tutorial.rec"
tasks+=("run '$out/tutorial.digest' --level vav_00 --ticks 2000 --dt 0.25 --seed 1 --digest --size 160x120 --replay '$work/tutorial.rec'")
for level in vav_07 stone_06 win_stone_07; do
    tasks+=("quick_save $level 700 'KeyHit 30.000 CODE=116\n' '$out/quicksave/$level.save-30s'")
    tasks+=("quick_save $level 1600 'KeyHit 30.000 CODE=116\nKeyHit 33.000 CODE=119\nKeyHit 75.000 CODE=116\n' '$out/quicksave/$level.reload'")
done

for task in "${tasks[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do
        wait -n || true
    done
    eval "$task" &
done
wait
# The reloading run's save text under the name its moment gives.
for f in "$out"/quicksave/*.reload.txt; do
    mv "$f" "${f%.txt}-75s.txt"
done
find "$out" -type f | wc -l | xargs echo "files written to $out:"
