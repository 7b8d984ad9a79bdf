#!/usr/bin/env python3
"""Adds up the reports of several selfplay runs (one file each, run side by side with
different seeds) and prints the first process's games, wins, losses, draws, score and Elo
difference with its 95 % interval (from the spread of the game results), and the losses on
time, illegal moves, crashes and hangs of all runs.

Usage: tools/match_sum.py [--sprt ELO0 ELO1] REPORT...

A REPORT is the standard output of tools/selfplay.cpp, or its standard error while it runs
(the last "game N: ... first process +W -L =D" line counts). With --sprt the log-likelihood
ratio of a sequential test of Elo ELO1 against ELO0 is printed (the generalised SPRT, normal
approximation with the observed variance), with the bounds for alpha = beta = 0.05:
+2.94 accepts ELO1, -2.94 accepts ELO0.
"""
import math
import re
import sys


def elo(score):
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def expected(elo_diff):
    return 1.0 / (1.0 + 10.0 ** (-elo_diff / 400.0))


def main(args):
    sprt = None
    if len(args) >= 3 and args[0] == "--sprt":
        sprt = (float(args[1]), float(args[2]))
        args = args[3:]
    paths = args
    wins = losses = draws = 0
    faults = {"losses on time": 0, "illegal moves": 0, "crashes": 0, "hangs": 0}
    for path in paths:
        text = open(path).read()
        m = re.search(r"wins (\d+), losses (\d+), draws (\d+)", text)
        if m:
            w, l, d = int(m.group(1)), int(m.group(2)), int(m.group(3))
        else:
            running = re.findall(r"first process \+(\d+) -(\d+) =(\d+)", text)
            if not running:
                print(f"{path}: no result", file=sys.stderr)
                continue
            w, l, d = (int(x) for x in running[-1])
        wins += w
        losses += l
        draws += d
        for name in faults:
            f = re.search(name + r" (\d+)", text)
            if f:
                faults[name] += int(f.group(1))
    games = wins + losses + draws
    if games == 0:
        print("no games")
        return 1
    score = (wins + 0.5 * draws) / games
    var = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score**2) / games
    se = math.sqrt(var / games)
    low, high = elo(score - 1.959964 * se), elo(score + 1.959964 * se)
    print(f"games {games}: +{wins} -{losses} ={draws}, score {score * 100:.1f} %, "
          f"Elo {elo(score):+.0f} (95 %: {low:+.0f} to {high:+.0f}, +-{(high - low) / 2:.0f})")
    print(", ".join(f"{name} {n}" for name, n in faults.items()))
    if sprt is not None and var > 0.0:
        s0, s1 = expected(sprt[0]), expected(sprt[1])
        llr = games / (2.0 * var) * ((score - s0) ** 2 - (score - s1) ** 2)
        verdict = "accepts H1" if llr >= 2.944 else ("accepts H0" if llr <= -2.944 else "goes on")
        print(f"SPRT Elo {sprt[1]:+.0f} against {sprt[0]:+.0f}: LLR {llr:+.2f} "
              f"(bounds -2.94, +2.94): {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
