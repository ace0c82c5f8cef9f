#!/usr/bin/env bash
# Runs the game headless (SDL's offscreen driver on Mesa's software renderer) through the
# headless driver script: a number of frames at a fixed frame time and seed, scripted input,
# PNG screenshots of chosen frames.
#
#   tools/headless/run.sh [--frames N] [--dt S] [--seed N] [--shot F:PATH]... [--key F:NAME]... [--hold F:NAME,N]...
#                         [--tap F:X,Y]... [--touch F:X,Y]... [--drag F:X1,Y1,X2,Y2,N]...
#                         [--text F:TEXT]... [--wheel F:DX,DY]... [--console F:LINE]...
#                         [--error F:MESSAGE] [--error-shot PATH] [--levels DIR] [--wave F]...
#                         [--flag F]... [--page F]...
#                         [--after SCREEN] [--end F] [--plan FILE]... [--signal F:KILL|TERM]
#                         [--build DIR] [--save DIR] [-- game options...]
#
# --wave, --flag and --page take +F for F frames after the last --after's screen.
# --hold F:NAME,N holds the key NAME (lshift, lctrl) from frame F over N frames.
# --levels reads the stages and wave tables from DIR (tests/data/levels holds the test
# stages: `--levels tests/data/levels -- -level 98`); --wave F calls the battle's next wave in
# frame F; --flag F taps the battle's first wave flag twice from frame F (or from when one stands),
# where the HUD draws it, which selects it and calls its group; --page F taps the button of the
# next page the battle shows (a new enemy, a new power) from frame F, once one stands whole;
# --console F:LINE runs the console command LINE in frame F and logs its answer
# (`--console 200:ps`, `--console 1:"activity refuse gps"`; LINE holds no ';'); --after SCREEN
# makes the frames of the shots and input after it count from the next time that screen (a
# row of the screen table: map, game) is shown; --end F ends the run at frame F of the
# --after before it (--frames stays the limit); --plan FILE taps the taps of
# a battle runner's plan file ("TIME,tap,X,Y", HUD units) at their times from there, each where
# the battle's HUD puts that point on this window; --signal F:KILL (or TERM) has the game send
# itself SIGKILL (or SIGTERM) in frame F; --drag moves a finger from
# one window point to another over N frames, then lifts it. Screenshot and folder paths are
# relative to the current folder. The save directory is a fresh temporary folder unless --save
# (or VH_SAVE_DIR) names one. Example:
#   tools/headless/run.sh --frames 90 --shot 30:title.png --tap 45:640,360 --shot 60:tapped.png
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/default"
plan=()
save="${VH_SAVE_DIR:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --frames)
      # A frame count the driver can count: a whole number from 1 to 2147483647.
      if ! [[ "${2:-}" =~ ^[0-9]{1,10}$ ]] || [ "$((10#$2))" -lt 1 ] ||
         [ "$((10#$2))" -gt 2147483647 ]; then
        echo "run.sh: --frames needs a whole number from 1 to 2147483647, not '${2:-}'" >&2
        exit 2
      fi
      plan+=("frames=$((10#$2))"); shift 2 ;;
    --dt|--seed) plan+=("${1#--}=$2"); shift 2 ;;
    --shot|--key|--hold|--tap|--touch|--drag|--text|--wheel|--error|--console|--signal)
      value=$2
      if [ "$1" = --console ] && [[ "$value" == *";"* ]]; then
        echo "run.sh: --console takes one command, without ';': '$value'" >&2
        exit 2
      fi
      if [ "$1" = --shot ]; then
        frame=${value%%:*}; path=${value#*:}
        case "$path" in /*) ;; *) path="$PWD/$path" ;; esac
        value="$frame:$path"
      fi
      plan+=("${1#--}=$value"); shift 2 ;;
    --error-shot|--levels|--plan)
      path=$2; case "$path" in /*) ;; *) path="$PWD/$path" ;; esac
      key=error_shot; [ "$1" = --levels ] && key=levels; [ "$1" = --plan ] && key=plan
      plan+=("$key=$path"); shift 2 ;;
    --wave) plan+=("wave=$2"); shift 2 ;;
    --flag) plan+=("flag=$2"); shift 2 ;;
    --page) plan+=("page=$2"); shift 2 ;;
    --after) plan+=("after=$2"); shift 2 ;;
    --end) plan+=("end=$2"); shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --save) save=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/p}' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
exe="$build/vh2"
if [ ! -x "$exe" ]; then
  echo "run.sh: $exe not built (bash tools/dev.sh build)" >&2
  exit 2
fi
tmp=""
if [ -z "$save" ]; then
  tmp=$(mktemp -d)
  save=$tmp
  trap 'rm -rf "$tmp"' EXIT
fi
spec=$(IFS=';'; echo "${plan[*]:-}")
# Two worker threads in the software renderer unless the caller says otherwise: its share of the
# memory and the time then stays the same from machine to machine.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null VH_SAVE_DIR="$save" VH_HEADLESS="$spec"
status=0
"$exe" -custom_script headless "$@" || status=$?
exit $status
