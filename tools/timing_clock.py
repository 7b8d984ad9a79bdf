#!/usr/bin/env python3
"""Time management of a UCI engine, measured from outside: clock games and fixed move times.

    tools/timing_clock.py games BIN [--tc 1+0.01] [--games N] [--max-plies P]
    tools/timing_clock.py movetime BIN [--ms 100] [--searches N] [--overhead MS]
    tools/timing_clock.py latency BIN [--searches N]

BIN is a UCI engine command (for example "build/zelvanchess -u"). "games" lets the engine
play itself from a few middlegame positions under an increment clock kept here (elapsed
wall time from "go" to "bestmove", so the pipe delay counts against the engine as it would
in a real game) and prints the share of each side's clock used (time used over base time
plus the increments received), the longest single move, the least time left and any loss
on time. "movetime" sends "go movetime MS" N times and prints how far past MS each
"bestmove" arrived (negative: before), how many came late and the worst lateness. "latency" starts "go infinite", and after 200 ms sends "isready" and
then "stop", and prints how long "readyok" and "bestmove" took to come.
"""

import argparse
import os
import select
import shlex
import statistics
import subprocess
import sys
import time

STARTS = [
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 4 8",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq - 1 7",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 12",
    "rnb2rk1/pp2qppp/2p2n2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9",
    "3r1rk1/p1q2ppp/1pn1pn2/2b5/2P5/P1N1PN2/1BQ2PPP/3R1RK1 w - - 0 16",
]


class Engine:
    def __init__(self, command):
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0)
        self.pending = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())

    def wait_for(self, prefix, timeout=120.0):
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode(errors="replace").strip()
                if text.startswith(prefix):
                    return text, time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no %r in time" % prefix)
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                data = os.read(self.proc.stdout.fileno(), 65536)
                if not data:
                    raise RuntimeError("engine ended")
                self.pending += data

    def start(self):
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name OwnBook value false")
        self.send("isready")
        self.wait_for("readyok")

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


def spread(values, fmt="%.1f"):
    return "min %s  median %s  max %s  (%d)" % (fmt % min(values), fmt % statistics.median(values),
                                             fmt % max(values), len(values))


def cmd_games(args):
    base_s, inc_s = (float(x) for x in args.tc.split("+"))
    base, inc = int(base_s * 1000), int(inc_s * 1000)
    engine = Engine(args.engine)
    engine.start()
    shares, longest, least_left, losses, plies_total = [], [], [], 0, 0
    for game in range(args.games):
        fen = STARTS[game % len(STARTS)]
        engine.send("ucinewgame")
        engine.send("isready")
        engine.wait_for("readyok")
        clock = [base, base]  # side to move first
        used = [0.0, 0.0]
        received = [0, 0]
        moves = []
        left_min = [base, base]
        side = 0
        lost = False
        for _ in range(args.max_plies):
            position = "position fen " + fen + (" moves " + " ".join(moves) if moves else "")
            engine.send(position)
            white_to_move = (" w " in fen) == (len(moves) % 2 == 0)
            mine, theirs = clock[side], clock[1 - side]
            wtime, btime = (mine, theirs) if white_to_move else (theirs, mine)
            start = time.monotonic()
            engine.send("go wtime %d btime %d winc %d binc %d" % (wtime, btime, inc, inc))
            line, end = engine.wait_for("bestmove")
            elapsed = (end - start) * 1000.0
            longest.append(elapsed)
            used[side] += elapsed
            clock[side] -= elapsed
            if clock[side] < 0:
                lost = True
                break
            left_min[side] = min(left_min[side], clock[side])
            clock[side] += inc
            received[side] += inc
            move = line.split()[1] if len(line.split()) > 1 else "0000"
            if move in ("0000", "(none)"):
                break
            moves.append(move)
            side = 1 - side
        losses += lost
        plies_total += len(moves)
        for s in (0, 1):
            if used[s] > 0:
                shares.append(100.0 * used[s] / (base + received[s]))
        least_left.extend(left_min)
    engine.quit()
    print("clock %s: %d games, %d plies, %d lost on time" % (args.tc, args.games, plies_total, losses))
    print("share of clock used %%: %s" % spread(shares))
    print("longest single move ms: %s" % spread([max(longest)], "%.0f"))
    print("move time ms: %s" % spread(longest, "%.0f"))
    print("least time left ms: %s" % spread(least_left, "%.0f"))


def cmd_movetime(args):
    engine = Engine(args.engine)
    engine.start()
    if args.overhead is not None:
        engine.send("setoption name Move Overhead value %d" % args.overhead)
    overruns = []
    for i in range(args.searches):
        engine.send("ucinewgame")
        engine.send("position fen " + STARTS[i % len(STARTS)])
        engine.send("isready")
        engine.wait_for("readyok")
        start = time.monotonic()
        engine.send("go movetime %d" % args.ms)
        _, end = engine.wait_for("bestmove")
        overruns.append((end - start) * 1000.0 - args.ms)
    engine.quit()
    late = [o for o in overruns if o > 0.0]
    print("go movetime %d, %d searches: overrun ms %s" % (args.ms, args.searches,
                                                         spread(overruns, "%.2f")))
    print("late answers: %d of %d, worst lateness %+.2f ms, earliest answer %.2f ms before"
          % (len(late), len(overruns), max(overruns), -min(overruns)))


def cmd_latency(args):
    engine = Engine(args.engine)
    engine.start()
    ready, stop = [], []
    for i in range(args.searches):
        engine.send("ucinewgame")
        engine.send("position fen " + STARTS[i % len(STARTS)])
        engine.send("isready")
        engine.wait_for("readyok")
        engine.send("go infinite")
        time.sleep(0.2)
        start = time.monotonic()
        engine.send("isready")
        _, end = engine.wait_for("readyok")
        ready.append((end - start) * 1000.0)
        start = time.monotonic()
        engine.send("stop")
        _, end = engine.wait_for("bestmove")
        stop.append((end - start) * 1000.0)
    engine.quit()
    print("isready during a search, %d searches: readyok after ms %s" % (args.searches,
                                                                     spread(ready, "%.2f")))
    print("stop during a search, %d searches: bestmove after ms %s" % (args.searches,
                                                                   spread(stop, "%.2f")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("games")
    p.add_argument("engine")
    p.add_argument("--tc", default="1+0.01")
    p.add_argument("--games", type=int, default=10)
    p.add_argument("--max-plies", type=int, default=160)
    p = sub.add_parser("movetime")
    p.add_argument("engine")
    p.add_argument("--ms", type=int, default=100)
    p.add_argument("--searches", type=int, default=50)
    p.add_argument("--overhead", type=int, default=None,
                   help="Move Overhead to set, in ms (default: the engine's own)")
    p = sub.add_parser("latency")
    p.add_argument("engine")
    p.add_argument("--searches", type=int, default=30)
    args = parser.parse_args()
    {"games": cmd_games, "movetime": cmd_movetime, "latency": cmd_latency}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
