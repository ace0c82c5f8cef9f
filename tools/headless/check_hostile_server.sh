#!/usr/bin/env bash
# The game against a hostile news, restore and consent server of our own (the tool server): a
# feed whose pictures are a PNG of 30,000 x 30,000 pixels, a picture past the byte bound and a
# picture that never ends (beside one good picture); feeds that never end, that are past the
# list's bound and that are cut in the middle of their JSON; restore answers of the same three
# kinds; and a consent answer that never ends, asked at every start. Each run must end by
# itself at its frame with its screenshot taken (the main loop goes on while the downloads are
# refused), log the refusal it meets, quote no body, and keep its peak memory within BOUND_MIB
# of a run against a good server.
#   check_hostile_server.sh SERVER RUN BUILD OUT
set -u
server=$1 run=$2 build=$3 out=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
W=1136 H=640
BOUND_MIB=160
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
problems=()
# shellcheck source=tools/headless/game_checks.sh
. "$root/tools/headless/game_checks.sh"

python3 "$root/tools/headless/news_pictures.py" "$work" || { echo "no pictures"; exit 1; }
python3 "$root/tools/headless/hostile_pictures.py" "$work" || { echo "no hostile pictures"; exit 1; }
feed() {
  local items=$1
  echo "{\"lastUpdated\": \"2026-12-01T10:00\", \"refreshId\": 7, \"forceShow\": true, \"items\": [$items]}"
}
good_feed=$(feed '{"image": "/pics/banner.png", "text": "The Coral Coast opens this winter."}')
pictures_feed=$(feed '{"image": "/pics/huge.png", "text": "Huge"}, {"image": "/pics/big.png", "text": "Big"}, {"image": "/pics/endless.png", "text": "Endless"}, {"image": "/pics/banner.png", "text": "Good"}')
# A feed of 2 MiB, past the list's bound of 1 MiB.
pad=$(head -c $((2 << 20)) /dev/zero | tr '\0' 'a')
big_feed=$(feed "{\"text\": \"$pad\"}")
# JSON cut after a picture's name, a secret in what was sent.
cut_feed='{"lastUpdated": "2026-12-01T10:00", "refreshId": 9, "forceShow": true, "items": [{"image": "/pics/banner.png", "text": "FEEDSECRET31'
good_record='{"game": "vh2", "restore_gems": 250, "restore_levels": {"last_unlocked_index": 6, "difficulty": 2, "stars": 3}}'
cut_record='{"game": "vh2", "restore_gems": 250, "restore_token": "RECORDSECRET32", "restore_lev'
big_record="{\"game\": \"vh2\", \"restore_note\": \"$(head -c $((300 << 10)) /dev/zero | tr '\0' 'b')\"}"
printf '%s' "$big_feed" > "$work/big_feed.json"
printf '%s' "$big_record" > "$work/big_record.json"
json='Content-Type:application/json'
cat > "$work/routes.tbl" <<ROUTES
return {
  ["/api/v1/privacy/consent"] = { code = 200, headers = "$json", body = '{"age": 16, ', endless = true },
  ["/good/feed"] = { code = 200, headers = "$json", body = '$good_feed' },
  ["/pictures/feed"] = { code = 200, headers = "$json", body = '$pictures_feed' },
  ["/endless/feed"] = { code = 200, headers = "$json", body = '{"items": [', endless = true },
  ["/big/feed"] = { code = 200, headers = "$json", body_file = "big_feed.json" },
  ["/cut/feed"] = { code = 200, headers = "$json", body = '$cut_feed' },
  ["/pics/banner.png"] = { code = 200, headers = "Content-Type:image/png", body_file = "banner.png" },
  ["/pics/huge.png"] = { code = 200, headers = "Content-Type:image/png", body_file = "huge.png" },
  ["/pics/big.png"] = { code = 200, headers = "Content-Type:image/png", body_file = "big.png" },
  ["/pics/endless.png"] = { code = 200, headers = "Content-Type:image/png", endless = true },
  ["/restore/GOODTOKEN"] = { code = 200, headers = "$json", body = '$good_record' },
  ["/restore/ENDLESSTOKEN"] = { code = 200, headers = "$json", body = '{"game": "vh2", ', endless = true },
  ["/restore/BIGTOKEN"] = { code = 200, headers = "$json", body_file = "big_record.json" },
  ["/restore/CUTTOKEN"] = { code = 200, headers = "$json", body = '$cut_record' },
}
ROUTES
"$server" "$work/routes.tbl" --seconds 900 > "$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q '^serving' "$work/server.log" && break; sleep 0.1; done
read -r _ url _ ca < "$work/server.log" || { cat "$work/server.log"; echo "the server did not start"; exit 1; }
url=${url%/}
export VH_HTTPS_CA_FILE="$ca" VH_DEVICE_SCREEN="${W}x${H}"
# News wait for the first successful purchase sync: a phone whose store answers.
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
export VH_DEVICE_CONFIG="$work/device.tbl"

# settings FEED: the build settings with the servers here, the news list at FEED.
settings() {
  sed -e "s|news_url = .*|news_url = \"$url/$1/feed\",|" -e "s|restore_url = .*|restore_url = \"$url\",|" \
      -e "s|consent_api_url = .*|consent_api_url = \"$url\",|" \
      "$root/build_settings.tbl" > "$work/settings.tbl"
  export VH_BUILD_SETTINGS="$work/settings.tbl"
}

# run NAME EXPECT ALLOWED_ERRORS ARGS...: the game through run.sh under GNU time; its log must
# match EXPECT (an extended regex over the whole log), hold no error line but the headless
# banner and lines matching ALLOWED_ERRORS (empty: none), and no secret of the served bodies.
# Its peak memory (KiB) is left in $peak.
peak=0
run() {
  local name=$1 expect=$2 allowed=$3
  shift 3
  save_with
  /usr/bin/time -f '%M' -o "$work/$name.rss" \
    bash "$run" --build "$build" --save "$work/save" "$@" > "$work/$name.log" 2>&1
  local rc=$?
  local bad=0
  [ "$rc" = 0 ] || { problems+=("$name: the game exited with $rc"); bad=1; }
  peak=$(tail -n 1 "$work/$name.rss")
  echo "$name: peak memory $((peak / 1024)) MiB"
  check_game_log "$name" "$work/$name.log" "$expect" "$allowed" || bad=1
  if grep -qE 'SECRET3[12]|aaaaaaaaaaaaaaaa|bbbbbbbbbbbbbbbb|xxxxxxxxxxxxxxxx' "$work/$name.log"; then
    problems+=("$name: a served body is quoted in the log"); bad=1
  fi
  [ "$bad" = 0 ] || tail -n 60 "$work/$name.log"
  cp "$work/$name.log" "$out/"
}
# The peak of the last run within BOUND_MIB of the good run's.
bounded() {
  if [ "$peak" -gt $((base + BOUND_MIB * 1024)) ]; then
    problems+=("$1: peak memory $((peak / 1024)) MiB, past $((base / 1024 + BOUND_MIB)) MiB")
  fi
}

menu_plan=(--after splash --tap 10:$((W / 2)),$((H / 2)) --after slots)
news_plan=(--frames 900 "${menu_plan[@]}" --console "5:iap sync" --console "10:news fetch")

# The good server: the list with its picture, the endless consent answer ended as a failure;
# the memory every other run is held to.
settings good
run good "console news fetch: request [0-9]+.*request failed. status:2 url:[^ ]*/api/v1/privacy/consent.*screenshot [^ ]*good.png" "" \
  "${news_plan[@]}" --shot 150:"$out/good.png" --end 155 -- -log_level 4
base=$peak

# The pictures: the huge one refused before it is decoded, the long and endless ones ended at
# the bound, while the list shows on.
settings pictures
run pictures "30000 x 30000 pixels is refused.*longer than [0-9]+ bytes.*screenshot [^ ]*pictures_late.png" \
  "Image could not be created from suffix: /pics/huge.png" \
  "${news_plan[@]}" --shot 40:"$out/pictures_early.png" --shot 240:"$out/pictures_late.png" --end 245 \
  -- -log_level 4
bounded pictures

# The feeds: endless and too long ended at the bound; cut JSON refused by the reader.
for kind in endless big cut; do
  settings "$kind"
  case $kind in
    cut) expect="invalid json: parse error"; allowed="platform_services.ERROR .*invalid json: parse error [0-9]+ at byte [0-9]+ of <text of [0-9]+ bytes>" ;;
    *) expect="longer than [0-9]+ bytes"; allowed="" ;;
  esac
  run "feed_$kind" "$expect.*screenshot [^ ]*feed_$kind.png" "$allowed" \
    "${news_plan[@]}" --shot 200:"$out/feed_$kind.png" --end 205 -- -log_level 4
  bounded "feed_$kind"
done

# The restore answers: endless and too long fail as requests (error code 1, a warning), a cut
# record as JSON (error code 3).
settings good
for kind in ENDLESS BIG CUT; do
  case $kind in
    CUT) expect="showing error code 3"; allowed="restore_views.ERROR .*(failed parsing json <body of [0-9]+ bytes>|showing error code 3 : )|storage.ERROR.*restore answer is not JSON" ;;
    *) expect="longer than [0-9]+ bytes.*showing error code 1"; allowed="" ;;
  esac
  run "restore_$kind" "restore request [0-9]+ sent.*$expect.*screenshot [^ ]*restore_$kind.png" "$allowed" \
    --frames 600 "${menu_plan[@]}" --shot 150:"$out/restore_$kind.png" --end 155 \
    -- -log_level 4 -deep_link "https://vh2.example.com/restore?token=${kind}TOKEN"
  bounded "restore_$kind"
done

if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
