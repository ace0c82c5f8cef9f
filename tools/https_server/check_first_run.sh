#!/usr/bin/env bash
# A first run of the game against a consent server of our own: the tool server answers the
# token request, the console hands the director the consent screen's answer, and the saved
# token is the server's with the player's birth date; no ERROR line but the headless banner.
#   check_first_run.sh SERVER RUN BUILD
set -u
server=$1 run=$2 build=$3
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/routes.tbl" <<'ROUTES'
return { ["/api/v1/privacy/consent"] = { code = 200, headers = "Content-Type:application/json",
                                          body = '{"deviceId":"SERVER-TOKEN","age":16}' } }
ROUTES
"$server" "$work/routes.tbl" --seconds 120 > "$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q '^serving' "$work/server.log" && break; sleep 0.1; done
read -r _ url _ ca < "$work/server.log" || { echo "the server did not start"; exit 1; }
root=$(cd "$(dirname "$0")/../.." && pwd)
sed "s|consent_api_url = .*|consent_api_url = \"$url\",|" "$root/build_settings.tbl" > "$work/settings.tbl"
mkdir -p "$work/save"
VH_BUILD_SETTINGS="$work/settings.tbl" VH_HTTPS_CA_FILE="$ca" \
  bash "$run" --build "$build" --save "$work/save" --frames 60 --console "40:consent 5 1990" \
  -- -level 1 -log_level 3 > "$work/game.log" 2>&1 || { cat "$work/game.log"; exit 1; }
status=0
if grep -E 'ERROR|error:' "$work/game.log" | grep -v -- '---- LOADING CUSTOM SCRIPT'; then
  echo "error lines in the game's log"; status=1
fi
token=$(cat "$work/save"/global* 2>/dev/null)
for want in '"SERVER-TOKEN"' '"1990-05-01"' 'dateOfConsent'; do
  grep -q -- "$want" <<<"$token" || { echo "the saved token lacks $want"; status=1; }
done
grep -q 'starting the enabled platform services' "$work/game.log" ||
  { echo "the services did not start after consent"; status=1; }
[ "$status" = 0 ] && echo "1 passed, 0 failed" || { cat "$work/game.log"; echo "0 passed, 1 failed"; }
exit "$status"
