#!/usr/bin/env python3
"""Purchases survive the game dying on their way: each run buys a hero through the hero room's
buttons (the map's hero button, the pirate's portrait, its price) and a bag of gems through the
gem store's (the room closed, the map's shop button, "More gems", the bag's card), on the
desktop store that finishes its requests on the game's clock, and the game is stopped in a frame
drawn from a seeded spread between the first tap and some seconds after the last credit: killed
(SIGKILL), or asked to quit (SIGTERM, a clean quit), by the headless driver's `--signal`, so
each run stops at the same moment of the purchases on any machine. Then the game starts again
on the same save folder, the map syncs the store, and the save must hold exactly what the
store's account shows as bought: 500 gems for each bag in its history, never twice, never lost,
the hero among the purchased heroes when it was bought, nothing left consumed or acknowledged
half way. The restarted run logs no ERROR.

  store_kills.py --build build/default --device tests/data/device_store.tbl [--runs 8]
                 [--seed 1] [--keep DIR] [--shots DIR]
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN = os.path.join(ROOT, "tools", "headless", "run.sh")
W, H = 1136, 640
SLOT_GEMS = 400
BAG_GEMS = 500

# The map's points at 1136 x 640 (tools/headless/prepared_slot.cmake's map_geometry: the map's
# 320-unit height, so two pixels a unit; the safe frame is 0 at this shape).
SW = W * 320 // H


def map_px(x, y):
    origin_milli = (W * 1000 - SW * H * 1000 // 320) // 2
    return "%d,%d" % ((origin_milli + x * H * 1000 // 320) // 1000, y * H // 320)


def centre(dx, dy):
    return map_px(SW // 2 + dx, dy)


def bar(dx, dy):
    return map_px(SW - dx, dy)


def fitted(x, y):
    """A point of the 592-unit hero room, which shrinks to fit a narrower screen."""
    k = SW * 1000 // 592 if SW < 592 else 1000
    return map_px(SW // 2 + (x - 296) * k // 1000, (320 * 1000 - 320 * k) // 2000 + y * k // 1000)


RATING_NO = centre(60, 210)
HERO_BUTTON = bar(152, 292)
ROOM_HELP = fitted(296, 20)
ROOM_PIRATE = fitted(28 + 4 * 43 + 21, 244)
ROOM_BUY = fitted(76, 176)
ROOM_DONE = fitted(556, 264)
SHOP_BUTTON = bar(212, 290)
HELP = centre(0, 160)
MORE_GEMS = centre(186, 58)
BAG_PACK = centre(-26, 218)

# A player who consented (the form of tools/headless/run_game.cmake's write_consented_global).
GLOBAL = """local obj1 = {
\t["privacy_policy_token"] = {
\t\t["age"] = 16;
\t\t["birthdate"] = "1990-03-01";
\t\t["bundleId"] = "com.vexholdgames.farmarch";
\t\t["dateOfConsent"] = "2024-01-01T00:00:00Z";
\t\t["deviceId"] = "NONE";
\t\t["offline"] = true;
\t};
}
return obj1
"""


def slot_text():
    won = '{\n\t\t\t[1] = 3;\n\t\t\t["stars"] = 3;\n\t\t}'
    return ('local obj1 = {\n\t["achievements"] = {\n\t};\n\t["bag"] = {\n\t};\n'
            '\t["difficulty"] = 2;\n\t["gems"] = %d;\n\t["heroes"] = {\n\t};\n'
            '\t["levels"] = {\n\t\t[1] = %s;\n\t\t[2] = %s;\n\t\t[3] = %s;\n'
            '\t\t[4] = {\n\t\t};\n\t};\n\t["seen"] = {\n\t};\n\t["upgrades"] = {\n\t};\n}\n'
            'return obj1\n' % (SLOT_GEMS, won, won, won))


def start(build, save, plan, game):
    env = dict(os.environ, VH_SAVE_DIR=save, VH_DEVICE_SCREEN="%dx%d" % (W, H))
    cmd = ["bash", RUN, "--build", build, "--save", save] + plan + ["--"] + game
    # A group of its own: a run that hangs is ended whole, the game with the script.
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            text=True, start_new_session=True)


def finish(proc, timeout):
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
    return out, proc.returncode


# Screenshots of the first run's steps, for finding the buttons again (--shots DIR): the room
# with the pirate, the store's progress, the room closed, the shop, the gem store's progress.
SHOTS = []
SHOT_FRAMES = (125, 150, 275, 345, 420)


def first_run(build, save, stop_frame, how):
    """Buys, then stops the game in frame `stop_frame` after the map is shown: the game sends
    itself SIGKILL, or SIGTERM (a clean quit), at that frame of its own clock."""
    plan = ["--frames", "3000", "--after", "map", "--tap", "30:" + RATING_NO,
            "--tap", "60:" + HERO_BUTTON, "--tap", "90:" + ROOM_HELP, "--tap", "110:" + ROOM_PIRATE,
            "--tap", "135:" + ROOM_BUY, "--tap", "260:" + ROOM_DONE,
            "--tap", "290:" + SHOP_BUTTON, "--tap", "325:" + HELP, "--tap", "360:" + MORE_GEMS,
            "--tap", "400:" + BAG_PACK,
            "--signal", "%d:%s" % (stop_frame, "KILL" if how == "kill" else "TERM")] + SHOTS
    proc = start(build, save, plan, ["-screen", "map", "-log_level", "3"])
    out, _ = finish(proc, 240)
    return out


def second_run(build, save):
    """Starts again on the map, lets it sync and settle, prints the store's state."""
    plan = ["--frames", "900", "--after", "map", "--tap", "30:" + RATING_NO,
            "--console", "600:iap", "--end", "620"]
    proc = start(build, save, plan, ["-screen", "map", "-log_level", "3"])
    return finish(proc, 240)


def account(save):
    path = os.path.join(save, "store_account.tbl")
    if not os.path.exists(path):
        return None
    return open(path, encoding="utf-8").read()


def section(text, key):
    """The text of one list of the account (owned, pending, history, settling)."""
    m = re.search(r'\["%s"\] = (obj\d+|\{)' % key, text)
    if not m:
        return ""
    if m.group(1) != "{":
        # The writer names shared tables: find the definition.
        d = re.search(r"local %s = \{(.*?)\n\}" % m.group(1), text, re.S)
        return d.group(1) if d else ""
    depth, i = 1, m.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[m.end():i]


def skus(block):
    return re.findall(r'\["sku"\] = "([^"]+)"', block)


def check(save, log, code):
    problems = []
    acc = account(save)
    history = skus(section(acc, "history")) if acc else []
    owned = skus(section(acc, "owned")) if acc else []
    settling = re.findall(r'\["token"\]', section(acc, "settling")) if acc else []
    bags = history.count("com.example.vh2.gem_pack_bag")
    m = re.findall(r"console iap: [^\n]*slot gems (\d+)", log)
    if not m:
        problems.append("the restarted run never printed the store's state")
    elif int(m[-1]) != SLOT_GEMS + BAG_GEMS * bags:
        problems.append("slot gems %s for %d bag(s) bought" % (m[-1], bags))
    glob = open(os.path.join(save, "global.tbl"), encoding="utf-8").read()
    hero_bought = "com.example.vh2.hero_pirate" in history
    hero_held = '"hero_pirate"' in glob
    if hero_bought != hero_held:
        problems.append("hero bought %s, among the purchased heroes %s" % (hero_bought, hero_held))
    if "com.example.vh2.gem_pack_bag" in owned:
        problems.append("a bag of gems is still unconsumed after the sync")
    if settling:
        problems.append("the store still settles %d request(s)" % len(settling))
    # The headless driver announces itself on the error level.
    errors = [l for l in log.splitlines()
              if ("ERROR" in l or "error:" in l) and "LOADING CUSTOM SCRIPT" not in l]
    if errors:
        problems.append("the restarted run logged errors:\n    " + "\n    ".join(errors[:5]))
    if code != 0:
        problems.append("the restarted run ended with %s" % code)
    return problems, bags, hero_bought


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", required=True)
    ap.add_argument("--device", required=True)
    ap.add_argument("--runs", type=int, default=8)
    ap.add_argument("--seed", type=int, default=1)
    # The hero's price is tapped in frame 135 after the map shows (4.5 s at 30 frames a second),
    # the bag's card in frame 400; the bag is credited some 6 s (180 frames) after that.
    ap.add_argument("--from", dest="start", type=int, default=120,
                    help="the frame after the map shows from which the game may be stopped")
    ap.add_argument("--span", type=int, default=540,
                    help="frames after that within which the game is stopped")
    ap.add_argument("--keep", help="a folder to keep each run's save folder and logs in")
    ap.add_argument("--shots", help="a folder for screenshots of the first run's steps")
    args = ap.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
        for f in SHOT_FRAMES:
            SHOTS.extend(["--shot", "%d:%s" % (f, os.path.join(os.path.abspath(args.shots),
                                                             "step_%d.png" % f))])
    os.environ["VH_DEVICE_CONFIG"] = os.path.abspath(args.device)
    build = os.path.abspath(args.build)
    rng = random.Random(args.seed)
    failed = 0
    for i in range(args.runs):
        stop_frame = args.start + rng.randint(0, args.span)
        how = "quit" if i % 4 == 3 else "kill"
        save = tempfile.mkdtemp(prefix="vh_store_kills_")
        try:
            with open(os.path.join(save, "global.tbl"), "w") as f:
                f.write(GLOBAL)
            with open(os.path.join(save, "slot_1.tbl"), "w") as f:
                f.write(slot_text())
            log1 = first_run(build, save, stop_frame, how)
            log2, code = second_run(build, save)
            problems, bags, hero = check(save, log2, code)
            print("run %d: %s in frame %d: %d bag(s), hero %s%s" %
                  (i + 1, how, stop_frame, bags, "bought" if hero else "not bought",
                   "" if not problems else ": FAILED"))
            for p in problems:
                print("  " + p)
            failed += bool(problems)
            if args.keep:
                dest = os.path.join(args.keep, "run%d" % (i + 1))
                shutil.rmtree(dest, ignore_errors=True)
                shutil.copytree(save, dest)
                with open(os.path.join(dest, "first.log"), "w") as f:
                    f.write(log1)
                with open(os.path.join(dest, "second.log"), "w") as f:
                    f.write(log2)
        finally:
            shutil.rmtree(save, ignore_errors=True)
    print("%d passed, %d failed" % (args.runs - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
