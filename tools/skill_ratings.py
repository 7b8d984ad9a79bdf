#!/usr/bin/env python3
"""Ratings of the skill levels from the matches of tools/skill_calibrate.sh.

    tools/skill_ratings.py MATCH_FILE OUT_DIR [MATCH_FILE OUT_DIR ...]

Every match of the files is read back from OUT_DIR/NAME.txt (wins, losses and draws of
zelvanchess). Each player gets a label: "L5" for Skill Level 5, "E1500" for UCI_Elo 1500
with UCI_LimitStrength, "L20" for full strength, "SF1350" for Stockfish limited to 1350,
"stockfish", "fairymax", "phalanx" (with its options) for the others. Stockfish limited to N
is the anchor: its rating is N (Stockfish's own, approximate, calibration). All other ratings
follow by weighted least squares over the Elo differences of the matches, each weighted by
the inverse of its variance (from the spread of the game results); a score of 0 or 100 % is
taken as half a game won or lost, so that it still counts as a bound. Printed: every match,
then every player's rating with its 95 % margin.
"""

import math
import os
import re
import sys


def label_of(lines, command):
    """The label of a player set up by `lines` (';'-separated) running `command`."""
    text = lines or ""
    if command in ("", "self") or "zelvanchess" in command:
        elo = re.search(r"UCI_Elo value (\d+)", text)
        if elo and re.search(r"UCI_LimitStrength value true", text):
            return "E" + elo.group(1)
        level = re.search(r"Skill Level value (\d+)", text)
        return "L" + (level.group(1) if level else "20")
    name = os.path.basename(command.split()[0])
    if name == "stockfish":
        elo = re.search(r"UCI_Elo value (\d+)", text)
        if elo and "UCI_LimitStrength value true" in text:
            return "SF" + elo.group(1)
        return "stockfish"
    options = " ".join(command.split()[1:] + [t for t in text.split(";") if t.strip()])
    options = options.replace("-l-", "").strip()
    return name + (" " + options if options else "")


def read_matches(match_file, out_dir):
    matches = []
    for raw in open(match_file):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        fields = [f.strip() for f in raw.rstrip("\n").split("|")]
        fields += [""] * (5 - len(fields))
        name, first, opponent, _mode, second = fields[:5]
        report = os.path.join(out_dir, name + ".txt")
        progress = os.path.join(out_dir, name + ".log")
        text = open(report).read() if os.path.exists(report) else ""
        m = re.search(r"wins (\d+), losses (\d+), draws (\d+)", text)
        if m:
            wins, losses, draws = (int(x) for x in m.groups())
        elif os.path.exists(progress):
            # A match stopped early: its last progress line ("first process +W -L =D").
            found = re.findall(r"first process \+(\d+) -(\d+) =(\d+)", open(progress).read())
            if not found:
                continue
            wins, losses, draws = (int(x) for x in found[-1])
            name += " (stopped)"
        else:
            continue
        a = label_of(first, "self")
        b = label_of(second, "self") if opponent == "self" else label_of(second, opponent)
        matches.append((name, a, b, wins, losses, draws))
    return matches


def difference(wins, losses, draws):
    """Elo difference of the first player and its variance."""
    n = wins + losses + draws
    score = (wins + 0.5 * draws) / n
    clipped = min(max(score, 0.5 / n), 1 - 0.5 / n)
    var_score = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score**2) / n
    var_score = max(var_score, clipped * (1 - clipped)) / n
    elo = -400 * math.log10(1 / clipped - 1)
    slope = 400 / math.log(10) / (clipped * (1 - clipped))  # d elo / d score
    return elo, var_score * slope * slope, score


def solve(matrix, vector):
    """Solves matrix x = vector (Gauss-Jordan); returns x and the inverse matrix."""
    n = len(vector)
    a = [row[:] + [vector[i]] + [1.0 if j == i else 0.0 for j in range(n)] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        if abs(p) < 1e-12:
            raise ValueError("the matches do not connect every player to an anchor")
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0.0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [a[i][n] for i in range(n)], [a[i][n + 1:] for i in range(n)]


def main():
    args = sys.argv[1:]
    if len(args) < 2 or len(args) % 2:
        sys.exit(__doc__)
    matches = []
    for i in range(0, len(args), 2):
        matches += read_matches(args[i], args[i + 1])
    anchors = {}
    players = []
    for _, a, b, *_ in matches:
        for p in (a, b):
            if p.startswith("SF"):
                anchors[p] = int(p[2:])
            elif p not in players:
                players.append(p)
    index = {p: i for i, p in enumerate(players)}
    n = len(players)
    matrix = [[0.0] * n for _ in range(n)]
    vector = [0.0] * n
    print("match                 first  second              games  score   Elo diff")
    for name, a, b, wins, losses, draws in matches:
        games = wins + losses + draws
        elo, var, score = difference(wins, losses, draws)
        print("%-20s %-6s %-18s %5d %6.1f%% %+5.0f +- %.0f" % (name, a, b, games, 100 * score, elo,
                                                              1.96 * math.sqrt(var)))
        w = 1.0 / var
        # rating(a) - rating(b) = elo
        terms = [(a, 1.0), (b, -1.0)]
        known = sum(s * anchors[p] for p, s in terms if p in anchors)
        for p, s in terms:
            if p in anchors:
                continue
            for q, t in terms:
                if q not in anchors:
                    matrix[index[p]][index[q]] += w * s * t
            vector[index[p]] += w * s * (elo - known)
    ratings, inverse = solve(matrix, vector)
    print()
    print("player              rating")
    for p, r in sorted(anchors.items(), key=lambda kv: kv[1]):
        print("%-18s %6d (anchor)" % (p, r))
    order = sorted(range(n), key=lambda i: ratings[i])
    for i in order:
        print("%-18s %6.0f +- %.0f" % (players[i], ratings[i], 1.96 * math.sqrt(inverse[i][i])))


if __name__ == "__main__":
    main()
