# Helpers of the shell checks that run the game headless (sourced; they use the caller's
# $work folder and add to its `problems` array).

# A player who consented while the consent server was away: the server is asked again at start.
# Writes a fresh save folder, $work/save, with only that record.
save_with() {
  rm -rf "$work/save"; mkdir -p "$work/save"
  cat > "$work/save/global.tbl" <<'GLOBAL'
local obj1 = {
	["first_launch_time"] = 1700000000;
	["privacy_policy_token"] = {
		["age"] = 16;
		["birthdate"] = "1990-03-01";
		["bundleId"] = "com.vexholdgames.farmarch";
		["dateOfConsent"] = "2024-01-01T00:00:00Z";
		["deviceId"] = "NONE";
		["offline"] = true;
	};
}
return obj1
GLOBAL
}

# check_game_log NAME LOG EXPECT ALLOWED_ERRORS: the run's log must match EXPECT (an extended
# regex over the whole log) and hold no error line but the headless banner and lines matching
# ALLOWED_ERRORS (empty: none). Each fault is added to `problems`; gives 1 when there was one.
check_game_log() {
  local name=$1 log=$2 expect=$3 allowed=$4 bad=0 errors
  # The game's lines below ERROR may say "error:" of what they report: they are no errors.
  errors=$(grep -E 'ERROR|error:' "$log" | grep -v -- '---- LOADING CUSTOM SCRIPT' |
           grep -vE '^\[[0-9. ]+\] [^ ]+\.(INFO|DEBUG|WARNING|TRACE) ')
  [ -n "$allowed" ] && errors=$(grep -vE -- "$allowed" <<<"$errors")
  if [ -n "$errors" ]; then problems+=("$name: error lines: $errors"); bad=1; fi
  if ! tr '\n' ' ' < "$log" | grep -qE -- "$expect"; then
    problems+=("$name: the log does not match $expect"); bad=1
  fi
  return $bad
}
