#!/usr/bin/env python3
"""Runs the headless game for a short and for a long run of frames and fails when the long run's
resident memory at its end exceeds the short run's by more than a limit: a screen left showing
must not grow its memory frame after frame. The end of a run is compared, not its peak, which
loading sets. --max-end-mb bounds the end of both runs, --max-peak-mb their peaks. --plan plays a
tap plan of tools/headless/plans from the battle's first frame, so the runs hold a battle that
goes on (towers, waves, creeps, effects), not a page standing; --comic-pages N takes a comic of N
pages shown before that battle through its pages first (two keys a page).

  memory_flat.py --build DIR [--short N] [--long N] [--limit-mb MB] [--max-end-mb MB]
                 [--max-peak-mb MB] [--plan FILE] [--comic-pages N] [-- game options...]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


END_RE = re.compile(r"headless run: resident memory (-?\d+) KB after \d+ frames")


def run_kb(build, frames, plan, comic_pages, game_args):
    """(resident memory at the end, peak resident memory) in KB of a run of `frames` frames."""
    cmd = ["bash", os.path.join(HERE, "run.sh"), "--build", build, "--frames", str(frames)]
    if comic_pages:
        cmd += ["--after", "comics"]
        for i in range(2 * comic_pages):
            cmd += ["--key", f"{20 * (i + 1)}:space"]
    if plan:
        cmd += ["--after", "game", "--plan", plan]
    if game_args:
        cmd += ["--"] + game_args
    # The output goes to a file: a pipe nobody reads while the run goes on could fill and stall it.
    with tempfile.TemporaryFile(mode="w+") as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT)
        # wait4 gives the usage of this run alone (the game is the script's child, waited for).
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = code = os.waitstatus_to_exitcode(status)
        if code != 0:
            out.seek(0)
            sys.stderr.write(out.read()[-20000:])
            sys.exit(f"memory_flat: the run of {frames} frames ended with {code}")
        out.seek(0)
        found = END_RE.findall(out.read())
    if not found or int(found[-1]) < 0:
        sys.exit(f"memory_flat: the run of {frames} frames did not report its resident memory")
    return int(found[-1]), usage.ru_maxrss


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", required=True)
    p.add_argument("--short", type=int, default=300)
    p.add_argument("--long", type=int, default=3000)
    p.add_argument("--limit-mb", type=float, default=6)
    p.add_argument("--max-end-mb", type=float, default=None)
    p.add_argument("--max-peak-mb", type=float, default=None)
    p.add_argument("--plan", default=None)
    p.add_argument("--comic-pages", type=int, default=0)
    p.add_argument("game_args", nargs="*")
    a = p.parse_args()
    short, short_peak = run_kb(a.build, a.short, a.plan, a.comic_pages, a.game_args)
    long, long_peak = run_kb(a.build, a.long, a.plan, a.comic_pages, a.game_args)
    grown = (long - short) / 1024
    print(f"resident memory: {short / 1024:.1f} MB after {a.short} frames (peak "
          f"{short_peak / 1024:.1f} MB), {long / 1024:.1f} MB after {a.long} frames (peak "
          f"{long_peak / 1024:.1f} MB): {grown:+.1f} MB, limit {a.limit_mb} MB")
    failed = False
    if grown > a.limit_mb:
        print(f"memory grows: {grown * 1024 / (a.long - a.short):.1f} KB a frame")
        failed = True
    for what, kb, bound in (("end", max(short, long), a.max_end_mb),
                            ("peak", max(short_peak, long_peak), a.max_peak_mb)):
        if bound is not None and kb / 1024 > bound:
            print(f"resident memory at the {what}: {kb / 1024:.1f} MB, over {bound} MB")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
