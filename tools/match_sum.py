#!/usr/bin/env python3
"""Adds up the reports of several selfplay runs (one file each, run side by side with
different seeds) and prints the first process's games, wins, losses, draws, score and Elo
difference with its 95 % interval (from the spread of the game results), and the losses on
time, illegal moves, crashes and hangs of all runs.

Usage: tools/match_sum.py REPORT...   (the standard output of tools/selfplay.cpp)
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


def main(paths):
    wins = losses = draws = 0
    faults = {"losses on time": 0, "illegal moves": 0, "crashes": 0, "hangs": 0}
    for path in paths:
        text = open(path).read()
        m = re.search(r"wins (\d+), losses (\d+), draws (\d+)", text)
        if not m:
            print(f"{path}: no result", file=sys.stderr)
            continue
        wins += int(m.group(1))
        losses += int(m.group(2))
        draws += int(m.group(3))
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
