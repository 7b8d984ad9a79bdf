#!/usr/bin/env python3
"""Ratings of the skill levels from the matches of tools/skill_calibrate.sh.

Matches between two settings of zelvanchess itself (the self-play ladder) exaggerate the
differences, as games between versions of one program do (both share their judgement, so the
stronger finds exactly the weaker's mistakes), and by a factor that is not the same along the
ladder. So the ratings come from the matches against other programs only; the self-play
matches are listed, as the proof of the order of the levels, but not fitted. Last, a rating
for every level (the table of engine/skill.cpp): the measured ones as they are, those between
two measured levels on the straight line between them, and those below the lowest measured
level from the self-play differences down to it, scaled by the factor that makes the
self-play ladder between the two lowest measured levels agree with their ratings.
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
    ours = lambda p: p[0] in "LE" and p[1:].isdigit()
    matrix = [[0.0] * n for _ in range(n)]
    vector = [0.0] * n
    print("match                 first  second              games  score   Elo diff")
    ladder = {}
    ladder_var = {}
    for name, a, b, wins, losses, draws in matches:
        elo, var, score = difference(wins, losses, draws)
        games = wins + losses + draws
        print("%-20s %-6s %-18s %5d %6.1f%% %+5.0f +- %.0f%s" %
              (name, a, b, games, 100 * score, elo, 1.96 * math.sqrt(var),
               "   (self-play)" if ours(a) and ours(b) else ""))
        if ours(a) and ours(b):
            ladder[(a, b)] = elo
            ladder_var[(a, b)] = var
            continue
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
    # Players met only in self-play get no equation: they are left out of the fit.
    fitted = [i for i in range(n) if matrix[i][i] > 0.0]
    sub = [[matrix[i][j] for j in fitted] for i in fitted]
    solution, inverse = solve(sub, [vector[i] for i in fitted])
    ratings = {players[i]: (solution[k], 1.96 * math.sqrt(inverse[k][k])) for k, i in enumerate(fitted)}
    print()
    print("player              rating (from the matches against other programs)")
    for p, r in sorted(anchors.items(), key=lambda kv: kv[1]):
        print("%-18s %6d (anchor)" % (p, r))
    for p, (r, margin) in sorted(ratings.items(), key=lambda kv: kv[1][0]):
        print("%-18s %6.0f +- %.0f" % (p, r, margin))

    levels = {int(p[1:]): r for p, (r, _) in ratings.items() if p[0] == "L"}
    slot = {int(players[i][1:]): k for k, i in enumerate(fitted) if players[i][0] == "L"}
    if len(levels) < 2:
        return
    measured = sorted(levels)
    table = {}
    for lv in range(measured[0], measured[-1] + 1):
        if lv in levels:
            table[lv] = levels[lv]
            continue
        lo = max(m for m in measured if m < lv)
        hi = min(m for m in measured if m > lv)
        table[lv] = levels[lo] + (levels[hi] - levels[lo]) * (lv - lo) / (hi - lo)

    def chain_var(lo, hi):
        """Self-play difference from level lo up to level hi, from the ladder's shortest steps,
        and its variance; None when the ladder does not connect them."""
        total, var, at = 0.0, 0.0, lo
        while at < hi:
            step = [(b, -d, ladder_var[(a, b)]) for (a, b), d in ladder.items()
                    if a == "L%d" % at and b[0] == "L" and int(b[1:]) > at]
            if not step:
                return None
            b, d, v = min(step, key=lambda x: int(x[0][1:]))
            total, var, at = total + d, var + v, int(b[1:])
        return (total, var) if at == hi else None

    def chain(lo, hi):
        found = chain_var(lo, hi)
        return found[0] if found else None

    low, second = measured[0], measured[1]
    span = chain_var(low, second)
    scale = (levels[second] - levels[low]) / span[0] if span else None
    margins = {}
    if scale is not None and low > 0:
        k_low, k_second = slot[low], slot[second]
        v_low, v_second = inverse[k_low][k_low], inverse[k_second][k_second]
        cov = inverse[k_low][k_second]
        print()
        print("self-play scaled by %.2f below level %d (the ladder from %d to %d: %+.0f +- %.0f)"
              % (scale, low, low, second, span[0], 1.96 * math.sqrt(span[1])))
        for lv in range(low - 1, -1, -1):
            up = chain_var(lv, low)
            if up is None:
                continue
            table[lv] = levels[low] - scale * up[0]
            # rating = R_low (1 + k) - R_second k, k = chain(lv, low) / chain(low, second)
            k = up[0] / span[0]
            var = ((1 + k) ** 2 * v_low + k * k * v_second - 2 * k * (1 + k) * cov +
                   scale * scale * (up[1] + k * k * span[1]))
            margins[lv] = 1.96 * math.sqrt(var)
        print("chained: " + ", ".join("%d: %.0f +- %.0f" % (lv, table[lv], margins[lv])
                                      for lv in sorted(margins)))
    # Levels the ladder skipped, between two that have a rating.
    for lv in range(0, max(table) + 1 if table else 0):
        if lv in table:
            continue
        below = [m for m in table if m < lv]
        above = [m for m in table if m > lv]
        if below and above:
            lo, hi = max(below), min(above)
            table[lv] = table[lo] + (table[hi] - table[lo]) * (lv - lo) / (hi - lo)
    if table:
        print()
        print("rating of each level: " + ", ".join("%d: %.0f" % (lv, table[lv]) for lv in sorted(table)))


if __name__ == "__main__":
    main()
