#!/usr/bin/env python3
"""Soak: many games in one xboard process, with its memory and descriptors sampled.

    tools/soak.py BIN [--games N] [--depth D] [--every K]

The program plays both sides at a fixed depth ("sd D", then "go" for every move) until the
game ends by the rules or reaches 300 half-moves, then "new" starts the next game. Every K
games it prints the resident memory (VmRSS), the number of open descriptors and the number
of threads of the process. Linux only (reads /proc/PID).
"""

import argparse
import os
import re
import select
import subprocess
import sys
import time

RESULT = re.compile(rb"^(1-0|0-1|1/2-1/2) \{", re.M)
MOVE_OR_RESULT = re.compile(rb"^(My move is : \S+|(1-0|0-1|1/2-1/2) \{[^\n]*)$", re.M)


def proc_figures(pid):
    rss = threads = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir("/proc/%d/fd" % pid))
    return rss, fds, threads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--games", type=int, default=300)
    parser.add_argument("--depth", type=int, default=3)
    parser.add_argument("--every", type=int, default=25)
    args = parser.parse_args()

    env = dict(os.environ)
    env.setdefault("ZELVANCHESS_PKGDATADIR",
                   os.path.join(os.path.dirname(os.path.abspath(args.binary)), "share", "zelvanchess"))
    proc = subprocess.Popen([os.path.abspath(args.binary), "-x"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0, env=env)
    buffer = b""

    def send(text):
        proc.stdin.write(text.encode())

    def wait_for(pattern, timeout=60.0):
        nonlocal buffer
        deadline = time.monotonic() + timeout
        while True:
            match = pattern.search(buffer)
            if match:
                taken, buffer = buffer[:match.end()], buffer[match.end():]
                return match, taken
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                sys.exit("time-out waiting for %r after %r" % (pattern.pattern, buffer[-300:]))
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                sys.exit("the program ended")
            buffer += chunk

    send("xboard\nprotover 2\n")
    wait_for(re.compile(rb"feature done=1\n"))
    start = time.monotonic()
    print("games  rss_kB  fds  threads  seconds")
    print("%5d  %6d  %3d  %7d  %7.1f" % ((0,) + proc_figures(proc.pid) + (0.0,)), flush=True)
    moves = 0
    for game in range(1, args.games + 1):
        send("new\nforce\nsd %d\n" % args.depth)
        for ply in range(300):
            send("go\n")
            match, _ = wait_for(MOVE_OR_RESULT)
            if RESULT.match(match.group(0)):
                break
            moves += 1
            # A mating or drawing move is followed by its result line, before the pong.
            send("force\nping %d\n" % ply)
            _, taken = wait_for(re.compile(rb"^pong %d$" % ply, re.M))
            if RESULT.search(taken):
                break
        buffer = b""
        if game % args.every == 0:
            figures = proc_figures(proc.pid)
            print("%5d  %6d  %3d  %7d  %7.1f" % ((game,) + figures + (time.monotonic() - start,)),
                  flush=True)
    send("quit\n")
    proc.wait(timeout=20)
    print("moves %d, exit status %d" % (moves, proc.returncode))


if __name__ == "__main__":
    main()
