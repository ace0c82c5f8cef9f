#!/usr/bin/env bash
# The main menu's panels as a player sees them, at one screen shape, against a news and restore
# server of our own (the tool server, serving a feed with two pictures and restore answers):
# - the options panel, the language chooser with Russian picked and its question, the menu
#   reloaded in Russian, then in Japanese the same way;
# - the news list that the forced feed opens, with its pictures, and dragged up to its end;
# - a restore link given to the deep-link stand-in at start: the panel's progress, then its
#   error (a body that is not JSON: the error lines of that failure are the run's only ones);
# - a restore link whose answer is good: the slot choice, slot 1 chosen, then played from the
#   map.
# Each screenshot is checked with vh_image_check (screenshots and the runs' logs in SHOTS).
#   check_menu_panels.sh SERVER RUN BUILD IMAGE_CHECK SHOTS W H SAFE_T SAFE_L
set -u
server=$1 run=$2 build=$3 image_check=$4 shots=$5 W=$6 H=$7 safe_t=$8 safe_l=$9
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
problems=()
# shellcheck source=tools/headless/game_checks.sh
. "$root/tools/headless/game_checks.sh"

python3 "$root/tools/headless/news_pictures.py" "$work" || { echo "no pictures"; exit 1; }
good='{"game": "vh2", "restore_gems": 250, "restore_levels": {"last_unlocked_index": 6, "difficulty": 2, "stars": 3}, "restore_achievements": ["FIRST_BLOOD"]}'
cat > "$work/routes.tbl" <<ROUTES
return {
  ["/feed"] = { code = 200, headers = "Content-Type:application/json",
    body = '{"lastUpdated": "2026-12-01T10:00", "refreshId": 7, "forceShow": true, "items": [{"image": "/pics/banner.png", "text": "The Coral Coast opens this winter: new towers, new foes.", "link": "https://vh2.example.com/news/1"}, {"image": "/pics/card.png", "link": "https://vh2.example.com/news/2"}, {"text": "Patch notes: the sand worm now hungers less."}]}' },
  ["/pics/banner.png"] = { code = 200, headers = "Content-Type:image/png", body_file = "banner.png" },
  ["/pics/card.png"] = { code = 200, headers = "Content-Type:image/png", body_file = "card.png" },
  ["/restore/SLOWTOKEN"] = { code = 200, body = "<html>maintenance</html>", delay = 60 },
  ["/restore/BADTOKEN"] = { code = 200, body = "<html>maintenance</html>" },
  ["/restore/GOODTOKEN"] = { code = 200, headers = "Content-Type:application/json", body = '$good' },
}
ROUTES
"$server" "$work/routes.tbl" --seconds 600 > "$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q '^serving' "$work/server.log" && break; sleep 0.1; done
read -r _ url _ ca < "$work/server.log" || { cat "$work/server.log"; echo "the server did not start"; exit 1; }
url=${url%/}
sed -e "s|news_url = .*|news_url = \"$url/feed\",|" -e "s|restore_url = .*|restore_url = \"$url\",|" \
  "$root/build_settings.tbl" > "$work/settings.tbl"
export VH_BUILD_SETTINGS="$work/settings.tbl" VH_HTTPS_CA_FILE="$ca" VH_DEVICE_SCREEN="${W}x${H}"

# Window pixels of a point given in units from the layout's centre line (dx) and its top (y).
px() { awk -v W="$W" -v H="$H" -v dx="$1" -v y="$2" 'BEGIN { s = H / 320; printf "%d,%d", W / 2 + dx * s, y * s }'; }
sw=$(awk -v W="$W" -v H="$H" 'BEGIN { s = W * 320 / H; if (s > 692.8) s = 692.8; print s }')
options=$(px "$(awk -v sw="$sw" -v l="$safe_l" 'BEGIN { print -sw / 2 + l + 40 }')" $((30 + safe_t)))
locale=$(px 112.5 106)
ru=$(px 91 199)
ja=$(px -89 159)
done_btn=$(px 1 293)
yes=$(px 60 204)
card1=$(px 79.6 123.4)
start=$(px 0 192)
slot1=$(px 0 72)

# run NAME EXPECT ALLOWED_ERRORS ARGS...: the game through run.sh; its log must match EXPECT
# (an extended regex over the whole log) and hold no error line but the headless banner and
# lines matching ALLOWED_ERRORS (empty: none).
run() {
  local name=$1 expect=$2 allowed=$3
  shift 3
  bash "$run" --build "$build" --save "$work/save" "$@" > "$work/$name.log" 2>&1
  local rc=$?
  local bad=0
  [ "$rc" = 0 ] || { problems+=("$name: the game exited with $rc"); bad=1; }
  check_game_log "$name" "$work/$name.log" "$expect" "$allowed" || bad=1
  [ "$bad" = 0 ] || cat "$work/$name.log"
  cp "$work/$name.log" "$shots/"
}
check() {
  local out
  out=$("$image_check" "$shots/$1" "${@:2}") || problems+=("$1: $out")
}

# The options, the chooser and its question, the menu in Russian, then in Japanese.
save_with
run languages "switching the locale to ru.*screenshot [^ ]*menu_ru.png.*switching the locale to ja.*screenshot [^ ]*menu_ja.png" "" \
  --frames 1500 --after splash --tap 10:$((W / 2)),$((H / 2)) \
  --after slots --shot 40:"$shots/menu.png" --tap 45:"$options" --shot 70:"$shots/options.png" \
  --tap 75:"$locale" --tap 95:"$ru" --shot 105:"$shots/chooser.png" --tap 110:"$done_btn" \
  --shot 115:"$shots/chooser_confirm.png" --tap 120:"$yes" \
  --after slots --shot 40:"$shots/menu_ru.png" --tap 45:"$options" --tap 75:"$locale" --tap 95:"$ja" \
  --tap 110:"$done_btn" --tap 120:"$yes" \
  --after slots --shot 40:"$shots/menu_ja.png" --end 45 -- -log_level 3

# The forced feed opens the list with its pictures, on a phone whose store answers (news wait
# for the first successful purchase sync, which the console asks for here).
cat > "$work/device.tbl" <<'DEVICE'
return {
  gpiab = {
    status = 1,
    after = 0.2,
    catalogue = {
      { sku = "com.example.vh2.premium_unlock", title = "Premium", description = "The pass",
        price = "$4.99", micros = 4990000, currency = "USD" },
    },
  },
}
DEVICE
save_with
VH_DEVICE_CONFIG="$work/device.tbl" run news "console news fetch: request [0-9]+.*screenshot [^ ]*news.png" "" \
  --frames 900 --after splash --tap 10:$((W / 2)),$((H / 2)) \
  --after slots --console "5:iap sync" --console "10:news fetch" --shot 150:"$shots/news.png" \
  --drag 160:$((W / 2)),$((H * 9 / 10)),$((W / 2)),$((H / 10)),12 --shot 200:"$shots/news_scrolled.png" --end 205 \
  -- -log_level 3

# The restore link at start: the progress while the answer is awaited, then (another run) the
# error of a body that is not JSON.
save_with
run restore_progress "restore request [0-9]+ sent.*screenshot [^ ]*restore_progress.png" "" \
  --frames 600 --after splash --tap 10:$((W / 2)),$((H / 2)) \
  --after slots --shot 30:"$shots/restore_progress.png" --end 35 \
  -- -log_level 3 -deep_link "https://vh2.example.com/restore?token=SLOWTOKEN"
save_with
run restore_error "restore request [0-9]+ sent.*showing error code 3.*screenshot [^ ]*restore_error.png" \
  "restore_views.*(http error: failed parsing json|showing error code 3 : )|storage.ERROR.*restore answer is not JSON" \
  --frames 600 --after splash --tap 10:$((W / 2)),$((H / 2)) \
  --after slots --shot 90:"$shots/restore_error.png" --end 95 \
  -- -log_level 3 -deep_link "https://vh2.example.com/restore?token=BADTOKEN"

# A good answer: the slot choice, slot 1 chosen, then played from the map.
save_with
run restore_choice "restore request [0-9]+ sent.*screenshot [^ ]*restore_choice.png.*restored progress saved into slot 1.*screenshot [^ ]*restore_map.png" "" \
  --frames 1500 --after splash --tap 10:$((W / 2)),$((H / 2)) \
  --after slots --shot 90:"$shots/restore_choice.png" --tap 95:"$card1" --tap 130:"$start" \
  --tap 160:"$slot1" --after map --shot 90:"$shots/restore_map.png" --end 95 \
  -- -log_level 3 -deep_link "https://vh2.example.com/restore?token=GOODTOKEN"
grep -q '"gems"\] = 250' "$work/save/slot_1.tbl" 2>/dev/null ||
  problems+=("slot 1 does not hold the restored progress")

for shot in menu options chooser chooser_confirm menu_ru menu_ja news news_scrolled restore_progress \
            restore_error restore_choice restore_map; do
  check "$shot.png"
done
if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
