#!/usr/bin/env python3
"""Wall-clock time to a fixed depth through the UCI interface, at several thread counts.

For each position and thread count: "ucinewgame", "position fen ...", "isready", then
"go depth D", timed from the "go" line to "bestmove". The thread counts are taken in turn
for every position, so that a slow spell of a shared machine hits them alike.

Usage: time_to_depth.py "BIN -u" [--depth 12] [--threads 1,4] [--hash MB] [--fen FEN ...]
"""
import argparse
import shlex
import subprocess
import time

# Four middlegames of the search bench.
POSITIONS = [
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 4 8",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 12",
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--threads", default="1,4")
    ap.add_argument("--hash", type=int, default=0, help="table size in MB (default: the engine's)")
    ap.add_argument("--fen", nargs="*", default=POSITIONS)
    args = ap.parse_args()
    counts = [int(t) for t in args.threads.split(",")]

    engine = subprocess.Popen(shlex.split(args.engine), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, bufsize=1)

    def say(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()

    def wait_for(prefix):
        while True:
            line = engine.stdout.readline()
            if not line:
                raise SystemExit("the engine ended")
            if line.startswith(prefix):
                return line

    say("uci")
    wait_for("uciok")
    say("setoption name OwnBook value false")
    if args.hash > 0:
        say(f"setoption name Hash value {args.hash}")
    totals = {t: 0.0 for t in counts}
    for fen in args.fen:
        for t in counts:
            say(f"setoption name Threads value {t}")
            say("ucinewgame")
            say(f"position fen {fen}")
            say("isready")
            wait_for("readyok")
            start = time.monotonic()
            say(f"go depth {args.depth}")
            best = wait_for("bestmove").split()[1]
            seconds = time.monotonic() - start
            totals[t] += seconds
            print(f"{t} threads: {seconds:7.2f} s  {best}  {fen}", flush=True)
    say("quit")
    engine.wait()
    base = totals[counts[0]]
    for t in counts:
        print(f"total {t} threads: {totals[t]:.1f} s ({base / totals[t]:.2f}x)")


if __name__ == "__main__":
    main()
