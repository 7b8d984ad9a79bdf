#!/usr/bin/env python3
"""Node rate of the parallel search at several thread counts, on a machine shared with others.

Runs `zelvanchess-bench speed MS THREADS` for each thread count (and for each bench program
given, in turn, so that a slow spell hits all of them alike), RUNS times, and prints the
median and the best node rate of each with its ratio to one thread. A run during which the
hypervisor took more than --max-steal per cent of the processors away (/proc/stat's steal
time) is run again, up to three times. The last row, "N processes", runs N one-thread
benches at once: the most N threads could give on this machine.

Usage: thread_scaling.py BENCH [BENCH...] [--ms 300] [--runs 5] [--threads 1,2,4,8]
                         [--processes 4] [--max-steal 2]
"""
import argparse
import statistics
import subprocess


def cpu_ticks():
    with open("/proc/stat") as f:
        return [int(x) for x in f.readline().split()[1:]]


def run(commands):
    """Runs the commands at once; returns their summed node rate and the steal per cent."""
    before = cpu_ticks()
    procs = [subprocess.Popen(c, stdout=subprocess.PIPE, text=True) for c in commands]
    nps = 0.0
    for p in procs:
        out, _ = p.communicate()
        nps += sum(float(line.split()[1]) for line in out.splitlines() if line.startswith("nps"))
    delta = [b - a for a, b in zip(before, cpu_ticks())]
    steal = 100.0 * delta[7] / max(1, sum(delta))
    return nps, steal


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench", nargs="+")
    ap.add_argument("--ms", type=int, default=300)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--processes", type=int, default=4)
    ap.add_argument("--max-steal", type=float, default=2.0)
    args = ap.parse_args()

    configs = []
    for bench in args.bench:
        for t in [int(x) for x in args.threads.split(",")]:
            configs.append((bench, f"{t} threads", t, [[bench, "speed", str(args.ms), str(t)]]))
    if args.processes > 1:
        bench = args.bench[-1]
        one = [bench, "speed", str(args.ms), "1"]
        configs.append((bench, f"{args.processes} processes", 1, [one] * args.processes))

    rates = {(b, name): [] for b, name, _, _ in configs}
    for r in range(args.runs):
        for bench, name, _, commands in configs:
            for _ in range(4):
                nps, steal = run(commands)
                if steal <= args.max_steal:
                    break
            rates[(bench, name)].append(nps)
            print(f"run {r + 1} {bench} {name}: {nps / 1e6:.2f} M nps (steal {steal:.1f} %)",
                  flush=True)

    print(f"\nspeed {args.ms} ms a position, {args.runs} runs: median / best, M nodes a second")
    for bench in args.bench:
        base = statistics.median(rates[(bench, "1 threads")]) if (bench, "1 threads") in rates else 0
        for b, name, _, _ in configs:
            if b != bench:
                continue
            v = rates[(b, name)]
            median = statistics.median(v)
            ratio = f"  {median / base:.2f}x" if base > 0 else ""
            print(f"{bench} {name}: {median / 1e6:.2f} / {max(v) / 1e6:.2f}{ratio}")


if __name__ == "__main__":
    main()
