#!/usr/bin/env python3
"""Lateness of fixed-time moves through the xboard protocol, measured from outside.

    tools/st_lateness.py BIN [--st 1] [--moves 300]

BIN is the program's command (for example "build/zelvanchess -x"). The program plays both
sides with "st SECONDS" and no book, pondering off; for every searched move the time from
writing the "go" line that starts the search to reading its move line is taken, and how
far past the limit it came. Games that end start afresh with "new". Prints the number of
moves, how many were late, the worst and mean lateness (negative: early) and the slowest
moves.
"""

import argparse
import os
import select
import shlex
import subprocess
import sys
import time


class Program:
    def __init__(self, command):
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     bufsize=0)
        self.pending = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())

    def line(self, timeout):
        """The next output line, or None when none came within timeout seconds."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.pending += chunk
        text, self.pending = self.pending.split(b"\n", 1)
        return text.decode(errors="replace").rstrip("\r")

    def wait_for(self, prefix, timeout=30.0):
        while True:
            text = self.line(timeout)
            if text is None:
                sys.exit("no line starting with %r" % prefix)
            if text.startswith(prefix):
                return text

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--st", type=int, default=1)
    parser.add_argument("--moves", type=int, default=300)
    args = parser.parse_args()

    p = Program(args.bin)
    p.send("xboard")
    p.send("protover 2")
    p.wait_for("feature done=1")
    p.send("book off")
    p.send("easy")
    p.send("new")
    p.send("st %d" % args.st)
    limit = float(args.st)
    lateness = []
    games = 1
    while len(lateness) < args.moves:
        p.send("go")
        start = time.monotonic()
        ended = False
        while True:
            text = p.line(limit * 4 + 10)
            if text is None:
                sys.exit("no move after %d moves" % len(lateness))
            # The program's move line in xboard mode (the protocol's "move" too).
            if text.startswith(("My move is", "move ")):
                lateness.append(time.monotonic() - start - limit)
                break
            if text.startswith(("1-0", "0-1", "1/2-1/2", "resign")):
                ended = True
                break
        # The move that ends a game comes with its result line; a fence makes sure it is read.
        p.send("ping %d" % len(lateness))
        while True:
            text = p.wait_for("", limit * 4 + 10)
            if text.startswith(("1-0", "0-1", "1/2-1/2")):
                ended = True
            if text == "pong %d" % len(lateness):
                break
        if ended:
            games += 1
            p.send("new")
            p.send("st %d" % args.st)
    p.close()

    late = [x for x in lateness if x > 0]
    print("moves %d  games %d  st %d s" % (len(lateness), games, args.st))
    print("late %d  worst %+.1f ms  mean %+.1f ms" %
          (len(late), 1000 * max(lateness), 1000 * sum(lateness) / len(lateness)))
    print("slowest: " + " ".join("%+.1f" % (1000 * x) for x in sorted(lateness)[-5:]) + " ms")


if __name__ == "__main__":
    main()
