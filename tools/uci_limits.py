#!/usr/bin/env python3
"""Node limits and several lines of a UCI engine, measured from outside.

    tools/uci_limits.py nodes BIN [--searches N] [--limits 1000,10000,1000000]
    tools/uci_limits.py multipv BIN [--depths 1,2,3,4,5] [--lines 3]

BIN is a UCI engine command (for example "build/zelvanchess -u"). "nodes" runs N searches
"go nodes L" for each limit L from the middlegame starts of timing_clock.py and prints how far
the node count of the last "info time" line went past L. "multipv" searches each position of
the search bench (bench/search.cpp) to each depth with MultiPV 1 and with MultiPV LINES,
each after "ucinewgame", and prints how often the first line's move and score agree and the
ratio of the node counts.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timing_clock import STARTS, Engine, spread  # noqa: E402

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "search.cpp")
SCORE = re.compile(r"^info depth (\d+) seldepth \d+ (?:multipv (\d+) )?score (\w+ -?\d+)"
                   r"(?: \w+bound)? time \d+ nodes \d+ pv (\S+)")


def search(engine, position, go):
    """Sends one search; returns the last score line of each depth and line, and the nodes."""
    engine.send("ucinewgame")
    engine.send(position)
    engine.send("isready")
    engine.wait_for("readyok")
    engine.send(go)
    lines, nodes = {}, None
    while True:
        text, _ = engine.wait_for("")
        m = SCORE.match(text)
        if m:
            lines[(int(m.group(1)), int(m.group(2) or 1))] = (m.group(3), m.group(4))
        if text.startswith("info time "):
            nodes = int(text.split()[4])
        if text.startswith("bestmove"):
            return lines, nodes


def cmd_nodes(args):
    engine = Engine(args.engine)
    engine.start()
    for limit in (int(x) for x in args.limits.split(",")):
        over = []
        for i in range(args.searches):
            _, nodes = search(engine, "position fen " + STARTS[i % len(STARTS)],
                              "go nodes %d" % limit)
            over.append(nodes - limit)
        print("go nodes %d: overshoot %s" % (limit, spread(over, "%.0f")))
    engine.quit()


def cmd_multipv(args):
    fens = re.findall(r'"([1-8pnbrqkPNBRQK/]+ [wb] [^"]*)"', open(BENCH).read())
    engine = Engine(args.engine)
    engine.start()
    for depth in (int(x) for x in args.depths.split(",")):
        same, nodes_1, nodes_n = 0, 0, 0
        for fen in fens:
            engine.send("setoption name MultiPV value 1")
            one, n1 = search(engine, "position fen " + fen, "go depth %d" % depth)
            engine.send("setoption name MultiPV value %d" % args.lines)
            many, nn = search(engine, "position fen " + fen, "go depth %d" % depth)
            engine.send("setoption name MultiPV value 1")
            same += one.get((depth, 1)) == many.get((depth, 1))
            nodes_1 += n1
            nodes_n += nn
        print("depth %d: first line equal %d of %d, nodes MultiPV %d / 1 = %.2f"
              % (depth, same, len(fens), args.lines, nodes_n / nodes_1))
    engine.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("nodes")
    p.add_argument("engine")
    p.add_argument("--searches", type=int, default=100)
    p.add_argument("--limits", default="1000,10000,1000000")
    p = sub.add_parser("multipv")
    p.add_argument("engine")
    p.add_argument("--depths", default="1,2,3,4,5")
    p.add_argument("--lines", type=int, default=3)
    args = parser.parse_args()
    {"nodes": cmd_nodes, "multipv": cmd_multipv}[args.command](args)


if __name__ == "__main__":
    main()
