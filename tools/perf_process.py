#!/usr/bin/env python3
"""Whole-process figures of zelvanchess: idle processor use, engine speed inside the program
against "-u" alone, start-up times. Linux only (reads /proc/PID/task/*/schedstat).

    tools/perf_process.py idle BIN [--seconds S]          processor time while waiting
    tools/perf_process.py think BIN [--depth D] [--runs N] nodes per second, both ways
    tools/perf_process.py startup BIN [--runs N]          first prompt, uciok, first readyok

BIN is the program (for example build/zelvanchess). The data directory of the build
(BIN's directory + /share/zelvanchess) is passed in ZELVANCHESS_PKGDATADIR unless it is set.
Every figure is printed as min / median / max over the runs: the machine may be shared.
"""

import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8"


def spread(values, unit="", digits=3):
    fmt = "%%.%df%s" % (digits, unit)
    return "min %s  median %s  max %s  (%d runs)" % (
        fmt % min(values), fmt % statistics.median(values), fmt % max(values), len(values))


class Program:
    def __init__(self, binary, args, cwd):
        env = dict(os.environ)
        env.setdefault("ZELVANCHESS_PKGDATADIR",
                       os.path.join(os.path.dirname(os.path.abspath(binary)), "share", "zelvanchess"))
        self.start = time.monotonic()
        self.proc = subprocess.Popen([os.path.abspath(binary)] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, bufsize=0, cwd=cwd, env=env)
        self.pending = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_until(self, pattern, timeout=30.0, prompt=False):
        """Lines up to the first matching one (or up to the text `pattern` with prompt=True,
        which needs no newline); returns (lines, time of the match since start)."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            if prompt and pattern.encode() in self.pending:
                return lines, time.monotonic() - self.start
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode(errors="replace")
                lines.append(text)
                if not prompt and re.search(pattern, text):
                    return lines, time.monotonic() - self.start
            if prompt and pattern.encode() in self.pending:
                return lines, time.monotonic() - self.start
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("timed out waiting for %r; last lines %r" % (pattern, lines[-5:]))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                data = os.read(self.proc.stdout.fileno(), 65536)
                if not data:
                    raise RuntimeError("program ended waiting for %r" % pattern)
                self.pending += data

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready and not os.read(self.proc.stdout.fileno(), 65536):
                return

    def cpu_by_thread(self):
        """Processor seconds of each live thread, by thread id."""
        result = {}
        base = "/proc/%d/task" % self.proc.pid
        for tid in os.listdir(base):
            try:
                with open("%s/%s/schedstat" % (base, tid)) as f:
                    result[int(tid)] = int(f.read().split()[0]) / 1e9
            except OSError:
                pass
        return result

    def quit(self, line="quit"):
        try:
            self.send(line)
        except OSError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


MODES = {"console": [], "xboard": ["-x"], "uci": ["-u"]}


def cmd_idle(args):
    with tempfile.TemporaryDirectory() as cwd:
        for mode, flags in MODES.items():
            rates = []
            wakeups = []
            for _ in range(args.runs):
                prog = Program(args.binary, flags, cwd)
                if mode == "uci":
                    prog.send("uci")
                    prog.read_until("^uciok")
                    prog.send("isready")
                    prog.read_until("^readyok")
                prog.drain(1.0)  # start-up done
                before = prog.cpu_by_thread()
                ctx_before = read_switches(prog.proc.pid)
                prog.drain(args.seconds)
                after = prog.cpu_by_thread()
                ctx_after = read_switches(prog.proc.pid)
                used = sum(after.get(t, 0) - before.get(t, 0) for t in after)
                rates.append(100.0 * used / args.seconds)
                wakeups.append((ctx_after - ctx_before) / args.seconds)
                prog.quit()
            print("idle %-8s cpu %%: %s" % (mode, spread(rates, "", 4)))
            print("idle %-8s wake-ups/s: %s" % (mode, spread(wakeups, "", 0)))


def read_switches(pid):
    total = 0
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/status" % (base, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def think_uci(args, cwd):
    prog = Program(args.binary, ["-u"], cwd)
    prog.send("uci")
    prog.read_until("^uciok")
    prog.send("isready")
    prog.read_until("^readyok")
    prog.send("position fen " + FEN)
    before = prog.cpu_by_thread()
    wall = time.monotonic()
    prog.send("go depth %d" % args.depth)
    lines, _ = prog.read_until("^bestmove", timeout=300)
    wall = time.monotonic() - wall
    after = prog.cpu_by_thread()
    prog.quit()
    last = [l for l in lines if l.startswith("info depth %d " % args.depth) and " nodes " in l][-1]
    nodes = int(re.search(r" nodes (\d+)", last).group(1))
    ms = int(re.search(r" time (\d+)", last).group(1))
    cpu = sum(after.get(t, 0) - before.get(t, 0) for t in after)
    return nodes, ms / 1000.0, cpu / wall


def think_xboard(args, cwd):
    prog = Program(args.binary, ["-x"], cwd)
    for line in ("xboard", "protover 2", "easy", "post", "setboard " + FEN,
                 "sd %d" % args.depth, "level 0 60 0"):
        prog.send(line)
    prog.read_until("feature done=1")
    before = prog.cpu_by_thread()
    wall = time.monotonic()
    prog.send("go")
    lines, _ = prog.read_until("^(move |My move is)", timeout=300)
    wall = time.monotonic() - wall
    after = prog.cpu_by_thread()
    prog.quit()
    last = [l for l in lines if re.match(r"^%d [-+]?\d+ \d+ \d+ " % args.depth, l)][-1]
    fields = last.split()
    cpu = sum(after.get(t, 0) - before.get(t, 0) for t in after)
    return int(fields[3]), int(fields[2]) / 100.0, cpu / wall


def cmd_think(args):
    with tempfile.TemporaryDirectory() as cwd:
        uci, xb, ratios = [], [], []
        for _ in range(args.runs):
            a = think_uci(args, cwd)
            b = think_xboard(args, cwd)
            if a[0] != b[0]:
                print("warning: node counts differ: -u %d, program %d" % (a[0], b[0]))
            uci.append(a)
            xb.append(b)
            ratios.append((b[0] / b[1]) / (a[0] / a[1]))
        print("depth %d from %s: nodes %d" % (args.depth, FEN, uci[0][0]))
        print("-u alone   nps: %s" % spread([n / t for n, t, _ in uci], "", 0))
        print("-x program nps: %s" % spread([n / t for n, t, _ in xb], "", 0))
        print("program / -u, pair by pair: %s" % spread(ratios, "", 3))
        print("-u alone   cores busy: %s" % spread([c for _, _, c in uci], "", 3))
        print("-x program cores busy: %s" % spread([c for _, _, c in xb], "", 3))


def cmd_startup(args):
    with tempfile.TemporaryDirectory() as cwd:
        prompt, uciok, readyok, xdone = [], [], [], []
        for _ in range(args.runs):
            prog = Program(args.binary, [], cwd)
            _, t = prog.read_until("White (1) : ", prompt=True)
            prompt.append(t * 1000)
            prog.quit()
            prog = Program(args.binary, ["-u"], cwd)
            prog.send("uci")
            _, t = prog.read_until("^uciok")
            uciok.append(t * 1000)
            prog.send("isready")
            _, t = prog.read_until("^readyok")
            readyok.append(t * 1000)
            prog.quit()
            prog = Program(args.binary, ["-x"], cwd)
            prog.send("xboard")
            prog.send("protover 2")
            _, t = prog.read_until("feature done=1")
            xdone.append(t * 1000)
            prog.quit()
        print("console first prompt ms:   %s" % spread(prompt, "", 1))
        print("-u uciok ms:               %s" % spread(uciok, "", 1))
        print("-u first readyok ms:       %s" % spread(readyok, "", 1))
        print("-x feature done=1 ms:      %s" % spread(xdone, "", 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("idle")
    p.add_argument("binary")
    p.add_argument("--seconds", type=float, default=5.0)
    p.add_argument("--runs", type=int, default=3)
    p = sub.add_parser("think")
    p.add_argument("binary")
    p.add_argument("--depth", type=int, default=10)
    p.add_argument("--runs", type=int, default=5)
    p = sub.add_parser("startup")
    p.add_argument("binary")
    p.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    {"idle": cmd_idle, "think": cmd_think, "startup": cmd_startup}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
