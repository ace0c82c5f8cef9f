#!/usr/bin/env python3
"""Times a battle plan's paid orders where the kills have paid for them, at every seed.

    plan_search.py --runner build/default/tools/battle/vh_battle --stage level03 --mode 2 \
        --draft draft.txt --out tools/battle/plans/level03_heroic.txt [--seeds 1,2,3,4,5] [--jobs 6]

The draft is a plan whose lines with a time are kept as they stand (queued orders, "30+",
included: the runner presses those as soon as they can go); a line whose time is "*"
("*,upgrade,h06,tower_mage_2") is a paid order to be timed. The paid orders are timed one
after another, in the order of the draft: each is put at the first battle time after the one
before it at which every seed's gold covers its price (the battle played at each seed, in
parallel, with the orders timed so far), so that no seed refuses it. Comments and the lines
with a time go to the output as they stand, the timed orders in place of their "*". At the end
the whole plan is played at every seed and each outcome printed. An order on a holder comes at
least SAME_HOLDER_GAP after the one before it there (a tower still being built has no menu); a
power bought again costs its next level; a paid order whose price the tool does not know stops
it before any battle is played.
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys

# The prices the menus ask (a build site's price is its tower's).
PRICES = {
    "tower_build_archer": 70, "tower_build_barrack": 70, "tower_build_mage": 100,
    "tower_build_engineer": 125,
    "tower_archer_2": 110, "tower_archer_3": 160, "tower_barrack_2": 110, "tower_barrack_3": 160,
    "tower_mage_2": 160, "tower_mage_3": 240, "tower_engineer_2": 220, "tower_engineer_3": 320,
    "tower_crossbow": 230, "tower_assassin": 230, "tower_archmage": 300,
    "tower_totem": 230, "tower_templar": 230, "tower_necromancer": 300, "tower_mech": 375,
    "tower_dwaarp": 400,
    # Clearing an overgrown build site.
    "tower_holder": 100,
    # The mercenaries the camps hire.
    "soldier_legionnaire": 75, "soldier_djinn": 150, "soldier_pirate_captain": 75,
    "soldier_pirate_flamer": 150, "soldier_amazona": 75,
}
# The advanced towers' powers: the first level's price and each further level's (a power bought
# again on the same holder costs the further level's price, as the tower menu asks).
POWERS = {
    "weakness": (250, 200), "silence": (150, 150), "multishot": (250, 150), "eagle": (200, 200),
    "holygrail": (250, 150), "extralife": (200, 200), "blood": (250, 150), "sneak": (225, 150),
    "pickpocket": (100, 100), "counter": (150, 100), "twister": (350, 250), "blast": (200, 200),
    "pestilence": (325, 200), "rider": (300, 150), "missile": (300, 250), "oil": (250, 200),
    "drill": (400, 200), "lava": (300, 250),
}
# An order on a holder waits this long after the order before it on the same holder (a tower
# under construction has no menu yet).
SAME_HOLDER_GAP = 1.2

GOLD = re.compile(r"^\[ *([0-9.]+)\] gold (-?[0-9]+) lives")
OUTCOME = re.compile(r"\] (outcome [^\n]*)")
REFUSED = re.compile(r"\[ *([0-9.]+)\] action ([^\n]*): refused: not enough gold: [0-9]+ < ([0-9]+)")


def price_of(order, bought=None):
    """The gold an order takes; None for a free one. `bought` counts the powers bought so far
    per (holder, power), for their level prices. An order with a price this tool does not know
    raises a KeyError, so a draft is never timed as if it were free."""
    fields = order.split(",")
    if fields[0] not in ("build", "upgrade", "buy") or len(fields) < 3:
        return None
    name = fields[2].strip()
    if name in PRICES:
        return PRICES[name]
    if name in POWERS:
        base, inc = POWERS[name]
        key = (fields[1].lstrip("h"), name)
        level = bought.get(key, 0) if bought is not None else 0
        if bought is not None:
            bought[key] = level + 1
        return base if level == 0 else inc
    raise KeyError(f"no price known for {order!r}: add it to PRICES or POWERS")


def holder_of(order):
    fields = order.split(",")
    if fields[0] in ("build", "upgrade", "buy", "sell") and len(fields) > 1:
        return fields[1].strip().lstrip("h")
    return None


def play(args, seed, lines):
    path = f"{args.work}/plan_{seed}.txt"
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    out = subprocess.run([args.runner, "--stage", args.stage, "--mode", str(args.mode), "--plan",
                          path, "--seed", str(seed), "--until", "2400"] + args.args.split(),
                         capture_output=True, text=True, env=env).stdout
    return out


def gold_trace(out):
    trace = []
    for line in out.splitlines():
        m = GOLD.match(line)
        if m:
            trace.append((float(m.group(1)), int(m.group(2))))
    return trace


def summary(out):
    m = OUTCOME.search(out)
    text = m.group(1) if m else "no outcome"
    bad = [line for line in out.splitlines()
           if re.search(r"refused|ERROR|not found|missing", line)]
    leaks = [line for line in out.splitlines() if "goal reached" in line][:3]
    return text, bad, leaks


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runner", required=True)
    p.add_argument("--stage", required=True)
    p.add_argument("--mode", type=int, default=1)
    p.add_argument("--draft", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--seeds", default="1,2,3,4,5")
    p.add_argument("--args", default="",
                   help="more runner arguments, e.g. a stars profile's --upgrade words")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--start", type=float, default=2.0,
                   help="the earliest time of a timed order (after the draft's opening orders are paid)")
    p.add_argument("--margin", type=float, default=0.05)
    p.add_argument("--work", default="/tmp/plan_search")
    args = p.parse_args()
    seeds = [int(s) for s in args.seeds.split(",")]
    os.makedirs(args.work, exist_ok=True)
    args.work = os.path.join(args.work, f"{args.stage}_{args.mode}")
    os.makedirs(args.work, exist_ok=True)

    draft = [line.rstrip("\n") for line in open(args.draft)]
    fixed = [l for l in draft if l.strip() and not l.startswith("#") and not l.startswith("*")]
    timed = {}  # draft line index -> time
    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    # Every paid order's price, in the draft's order (a power's level counts the buys before it);
    # the last time each holder took an order of the fixed lines.
    bought = {}
    prices = {}
    try:
        for i, line in enumerate(draft):
            if line.startswith("*"):
                prices[i] = price_of(line.split(",", 1)[1].split("#")[0].strip(), bought)
    except KeyError as e:
        sys.exit(f"plan_search: {e.args[0]}")
    held = {}
    for line in fixed:
        t, order = line.split(",", 1)
        h = holder_of(order)
        if h is not None:
            # A queued order ("30+") is pressed at its time or later.
            held[h] = max(held.get(h, 0.0), float(t.rstrip("+")))

    def played(lines):
        # The runner's plans are per seed, so each seed writes its own file.
        def one(seed):
            a = argparse.Namespace(**vars(args))
            a.work = os.path.join(args.work, f"s{seed}")
            os.makedirs(a.work, exist_ok=True)
            return seed, play(a, seed, lines)
        return dict(pool.map(one, seeds))

    last = args.start
    for i, line in enumerate(draft):
        if not line.startswith("*"):
            continue
        order = line.split(",", 1)[1].split("#")[0].strip()
        price = prices[i]
        lines = fixed + [f"{t:.2f},{draft[j].split(',', 1)[1]}" for j, t in timed.items()]
        outs = played(lines)
        when = last
        lost = []
        for seed, out in outs.items():
            trace = gold_trace(out)
            t_seed = None
            before = None  # the gold standing at the time of the order before
            for t, g in trace:
                if t < last + 0.02:
                    # Before the order ahead of this one has been paid; the gold standing at
                    # the first one's time counts (the draft's own orders paid by then).
                    before = g if not timed else None
                    continue
                if before is not None and (price is None or before >= price):
                    t_seed = last
                    break
                before = None
                if price is None or g >= price:
                    t_seed = t
                    break
            if t_seed is None:
                lost.append(seed)
                continue
            when = max(when, t_seed)
        h = holder_of(order)
        if h is not None and h in held:
            when = max(when, held[h] + SAME_HOLDER_GAP)
        when = math.ceil((when + args.margin) * 100) / 100
        if h is not None:
            held[h] = when
        if lost:
            print(f"  {order}: never affordable at seeds {lost}", file=sys.stderr)
            if len(lost) == len(seeds):
                break
        timed[i] = when
        last = when
        print(f"{when:8.2f} {order}", file=sys.stderr)

    final = []
    for i, line in enumerate(draft):
        if line.startswith("*"):
            if i in timed:
                final.append(f"{timed[i]:.2f},{line.split(',', 1)[1]}")
        else:
            final.append(line)
    with open(args.out, "w") as f:
        f.write("\n".join(final) + "\n")
    runnable = [l for l in final if l.strip() and not l.startswith("#")]
    for seed, out in sorted(played(runnable).items()):
        text, bad, leaks = summary(out)
        print(f"seed {seed}: {text}")
        for b in bad[:3]:
            print(f"    {b}")
        for l in leaks:
            print(f"    {l}")


if __name__ == "__main__":
    main()
