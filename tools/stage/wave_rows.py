#!/usr/bin/env python3
"""Expands wave tables written in a compact row notation into the table form the wave loader
reads, and reports what a table sends.

  wave_rows.py expand SOURCE OUT        writes the table of one source
  wave_rows.py expand-all SRC_DIR OUT_DIR
                                        every SRC_DIR/*.txt into OUT_DIR/<name>.tbl
  wave_rows.py report SOURCE            per record: path, creeps per template, spawning end

The notation, one statement a line ("#" starts a comment, ";" separates rows on one line):

  cash 300                  starting gold
  lives 20                  the lives field (written, never read)
  extra keyed|list          an extra wave list: entries keyed by group number, or a plain list
  group 800                 a wave group and its interval (frames)
  entry 6                   in an extra list: the entry of group 6
  wave 2 [d=150] [n=ID] [n2=ID] [end=FRAMES]
                            a wave record on path 2, with its delay (default 0), its
                            notification and its second-level notification; with end=, the
                            one row written "+?" waits what makes the record end there
  CREEP N@I [sK|pK] [+NEXT] [/AUX:SAME] [!SIGNAL] [hide=SIGNAL] [water=P]
                            a spawn row: N creeps (0 makes a pause row), each after I frames;
                            sK walks fixed sub-path K, pK writes path K with random sub-paths;
                            +NEXT the wait after the row; /AUX:SAME alternates with AUX in
                            blocks of SAME; !SIGNAL raises a wave signal at the row's end;
                            hide= and water= give the row's spawn_data

Creep names are template names; a name without a prefix gets "enemy_", and a few short words
stand for longer names (see ALIASES). `some_flying` is set on exactly the records that name a
flying template.
"""
import os
import sys

ALIASES = {
    "raider": "enemy_desert_raider",
    "wolf": "enemy_desert_wolf",
    "wolf_small": "enemy_desert_wolf_small",
    "archer": "enemy_desert_archer",
    "spider": "enemy_jungle_spider_small",
    "spider_big": "enemy_jungle_spider_big",
    "bird_rider": "enemy_savage_bird_rider",
    "breeder": "enemy_alien_breeder",
    "reaper": "enemy_alien_reaper",
    "zombie": "enemy_halloween_zombie",
    "shark": "enemy_deviltide_shark",
    "whale": "decal_whale",
}
FLYING = {
    "enemy_wasp", "enemy_wasp_queen", "enemy_savage_bird", "enemy_savage_bird_rider",
    "enemy_razorwing", "enemy_quetzal", "enemy_bat",
}
FPS = 30


class Fault(Exception):
    pass


def template(word):
    if word in ALIASES:
        return ALIASES[word]
    if "_" in word and word.split("_")[0] in ("enemy", "decal", "eb"):
        return word
    return "enemy_" + word


def parse_row(text, record):
    words = text.split()
    if len(words) < 2 or "@" not in words[1]:
        raise Fault("a row is CREEP N@I ...: " + text)
    n, i = words[1].split("@")
    row = {"creep": template(words[0]), "max": int(n), "interval": int(i), "interval_next": 0,
           "max_same": 0, "fixed_sub_path": 0, "path": record["path_index"]
           if record["extra"] else 1}
    for w in words[2:]:
        if w[0] == "s":
            row["fixed_sub_path"], row["path"] = 1, int(w[1:])
        elif w[0] == "p":
            row["path"] = int(w[1:])
        elif w == "+?":
            row["fit"] = True
        elif w[0] == "+":
            row["interval_next"] = int(w[1:])
        elif w[0] == "/":
            aux, same = w[1:].split(":")
            row["creep_aux"], row["max_same"] = template(aux), int(same)
        elif w[0] == "!":
            row["on_end_signal"] = w[1:]
        elif w.startswith("hide="):
            row["spawn_data"] = ("whale_hide_signal", '"%s"' % w[5:])
        elif w.startswith("water="):
            row["spawn_data"] = ("water_ignore_pi", w[6:])
        else:
            raise Fault("unknown word %s in row: %s" % (w, text))
    return row


def parse(path):
    table = {"cash": None, "lives": None, "extra": None, "groups": [], "comment": []}
    group = record = None
    with open(path) as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if line.startswith("#") and group is None:
            table["comment"].append(line[1:].strip())
        line = line.split("#")[0].strip()
        if not line:
            continue
        try:
            head, _, rest = line.partition(" ")
            if head == "cash":
                table["cash"] = int(rest)
            elif head == "lives":
                table["lives"] = int(rest)
            elif head == "extra":
                table["extra"] = rest.strip()
            elif head in ("group", "entry"):
                group = {"key": int(rest), "waves": []}
                if head == "group":
                    group["interval"] = int(rest)
                table["groups"].append(group)
            elif head == "wave":
                words = rest.split()
                record = {"path_index": int(words[0]), "delay": 0, "spawns": [],
                          "extra": table["extra"] is not None}
                for w in words[1:]:
                    k, _, v = w.partition("=")
                    key = {"d": "delay", "n": "notification", "n2": "notification_second_level",
                           "end": "end"}
                    if k not in key:
                        raise Fault("unknown word " + w)
                    record[key[k]] = int(v) if k in ("d", "end") else v
                group["waves"].append(record)
            else:
                for part in line.split(";"):
                    record["spawns"].append(parse_row(part.strip(), record))
        except (Fault, ValueError, TypeError, KeyError, AttributeError) as e:
            raise Fault("%s:%d: %s" % (path, number, e))
    for g in table["groups"]:
        for w in g["waves"]:
            fit(w, path)
    return table


def fit(w, path):
    fits = [r for r in w["spawns"] if r.pop("fit", False)]
    if "end" not in w and not fits:
        return
    if "end" not in w or len(fits) != 1:
        raise Fault("%s: a record with end= has one row with +?" % path)
    gap = w["end"] - record_end(w)
    if gap < 0:
        raise Fault("%s: a record on path %d ends %d frames after end=" % (
            path, w["path_index"], -gap))
    fits[0]["interval_next"] = gap


def row_text(r, extra):
    fields = ['creep = "%s"' % r["creep"]]
    if "creep_aux" in r:
        fields.append('creep_aux = "%s"' % r["creep_aux"])
    for k in ("max", "max_same", "interval", "interval_next", "fixed_sub_path", "path"):
        fields.append("%s = %d" % (k, r[k]))
    if "spawn_data" in r:
        fields.append("spawn_data = { %s = %s }" % r["spawn_data"])
    if "on_end_signal" in r:
        fields.append('on_end_signal = "%s"' % r["on_end_signal"])
    if extra:
        fields.append("path_index = 0")
    return "{ " + ", ".join(fields) + " },"


def record_lines(w, indent):
    head = ["delay = %d" % w["delay"], "path_index = %d" % w["path_index"]]
    if any(r["creep"] in FLYING or r.get("creep_aux") in FLYING for r in w["spawns"]):
        head.append("some_flying = true")
    for k in ("notification", "notification_second_level"):
        if k in w:
            head.append('%s = "%s"' % (k, w[k]))
    out = [indent + "{ " + ", ".join(head) + ","]
    out.append(indent + "  spawns = {")
    for r in w["spawns"]:
        out.append(indent + "    " + row_text(r, w["extra"]))
    out.append(indent + "  } },")
    return out


def table_text(t, name):
    out = ["-- " + c if c else "--" for c in t["comment"]]
    out.append("-- Written by tools/stage/wave_rows.py from tools/stage/waves/%s.txt." % name)
    out.append("return {")
    if t["extra"] is None:
        out.append("  cash = %d," % t["cash"])
        if t["lives"] is not None:
            out.append("  lives = %d," % t["lives"])
        out.append("  groups = {")
        for g in t["groups"]:
            out.append("    { interval = %d," % g["interval"])
            out.append("      waves = {")
            for w in g["waves"]:
                out += record_lines(w, "        ")
            out.append("      } },")
        out.append("  },")
    else:
        for n, g in enumerate(t["groups"], 1):
            if t["extra"] == "list" and g["key"] != n:
                raise Fault("%s: a plain list names groups 1, 2, ... in order" % name)
            key = "" if t["extra"] == "list" else "[%d] = " % g["key"]
            out.append("  %s{ waves = {" % key)
            for w in g["waves"]:
                out += record_lines(w, "    ")
            out.append("  } },")
    out.append("}")
    return "\n".join(out) + "\n"


def record_end(w):
    t = w["delay"]
    for k, r in enumerate(w["spawns"]):
        t += r["max"] * r["interval"] if r["max"] > 0 else r["interval"]
        if k + 1 < len(w["spawns"]):
            t += r["interval_next"]
    return t


def counts(w):
    c = {}
    for r in w["spawns"]:
        names = [r["creep"]]
        if r.get("creep_aux") and r["max_same"] > 0:
            names.append(r["creep_aux"])
        for k in range(r["max"]):
            n = names[(k // r["max_same"]) % len(names)] if len(names) > 1 else names[0]
            c[n] = c.get(n, 0) + 1
    return c


def report(t):
    total = {}
    for gi, g in enumerate(t["groups"], 1):
        end = 0
        for w in g["waves"]:
            c = counts(w)
            for k, v in c.items():
                total[k] = total.get(k, 0) + v
            e = record_end(w)
            end = max(end, e)
            print("group %d path %d: %s; end %d (%.2f s)" % (
                g["key"] if t["extra"] else gi, w["path_index"],
                ", ".join("%s %d" % (k, v) for k, v in sorted(c.items())), e, e / FPS))
        print("group %d ends %d (%.2f s)" % (g["key"] if t["extra"] else gi, end, end / FPS))
    print("cash %s, %d groups, %d records, %d creeps: %s" % (
        t["cash"], len(t["groups"]), sum(len(g["waves"]) for g in t["groups"]),
        sum(total.values()), ", ".join("%s %d" % (k, v) for k, v in sorted(total.items()))))


def expand(src, out):
    name = os.path.splitext(os.path.basename(src))[0]
    text = table_text(parse(src), name)
    with open(out, "w") as f:
        f.write(text)


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "expand":
            expand(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == "expand-all":
            for f in sorted(os.listdir(argv[2])):
                if f.endswith(".txt"):
                    expand(os.path.join(argv[2], f),
                           os.path.join(argv[3], os.path.splitext(f)[0] + ".tbl"))
        elif len(argv) == 3 and argv[1] == "report":
            report(parse(argv[2]))
        else:
            sys.stderr.write(__doc__)
            return 2
    except Fault as e:
        sys.stderr.write("wave_rows.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
