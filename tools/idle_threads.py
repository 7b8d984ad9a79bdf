#!/usr/bin/env python3
"""Wake-ups of each thread of zelvanchess while it waits, from outside (Linux /proc).

    tools/idle_threads.py BIN [--seconds 10] [--mode xboard|console|uci]

Starts BIN in the mode (xboard: "-x" after "xboard", "protover 2" and "force"), lets it
settle for a second, then counts each thread's voluntary context switches over the given
seconds: a thread that sleeps without a time-out has none. Each thread is shown with the
system call it is waiting in (/proc/PID/task/TID/syscall: 0 read, 7 poll, 23 select,
202 futex, 270 pselect6, 271 ppoll).
"""

import argparse
import os
import select
import subprocess
import time


def switches(pid):
    result = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/status" % (base, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        result[int(tid)] = int(line.split()[1])
            with open("%s/%s/syscall" % (base, tid)) as f:
                result[int(tid), "syscall"] = f.read().split()[0]
        except OSError:
            pass
    return result


def drain(proc, seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([proc.stdout], [], [], left)
        if ready and not os.read(proc.stdout.fileno(), 65536):
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--mode", default="xboard", choices=["xboard", "console", "uci"])
    args = parser.parse_args()
    flags = {"xboard": ["-x"], "console": [], "uci": ["-u"]}[args.mode]
    proc = subprocess.Popen([args.bin] + flags, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, bufsize=0)
    if args.mode == "xboard":
        proc.stdin.write(b"xboard\nprotover 2\nforce\n")
    elif args.mode == "uci":
        proc.stdin.write(b"uci\nisready\n")
    drain(proc, 1.0)
    before = switches(proc.pid)
    drain(proc, args.seconds)
    after = switches(proc.pid)
    total = 0
    for tid in sorted(t for t in after if isinstance(t, int)):
        n = after[tid] - before.get(tid, after[tid])
        total += n
        print("thread %d  syscall %s  wake-ups/s %.1f" %
              (tid, after.get((tid, "syscall"), "?"), n / args.seconds))
    print("process  wake-ups/s %.1f" % (total / args.seconds))
    proc.stdin.write(b"quit\n")
    proc.wait(timeout=10)


if __name__ == "__main__":
    main()
