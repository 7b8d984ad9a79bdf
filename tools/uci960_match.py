#!/usr/bin/env python3
"""A Chess960 match between two UCI engines, both with UCI_Chess960 on.

    tools/uci960_match.py [--first CMD] [--second CMD] [--games N] [--base MS] [--inc MS]
                          [--seed S] [--referee CMD] [--max-plies N] [--second-line LINE]...

Each start position is drawn at random from the 960 (standard numbering) and played twice,
the engines swapping colours. Moves are sent as "position fen START moves ..." with the
clocks of "go wtime btime winc binc". A referee engine that knows Chess960 (Stockfish:
"go perft 1" lists the legal moves, "d" shows the checkers and the FEN) judges every move:
a move not in its list is an illegal move and loses; no legal move ends the game in mate or
stalemate; the fifty-move rule and threefold repetition (by FEN) are draws, and so is a game
longer than --max-plies. A player that overruns its clock loses on time. The report gives the
first engine's score and the counts of illegal moves and faults.
"""

import argparse
import random
import shlex
import subprocess
import sys
import time


class Engine:
    def __init__(self, command):
        self.name = command
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.ready()

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if line == "":
                raise EOFError(self.name + " ended")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def quit(self):
        try:
            self.send("quit")
            return self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
            return -1


def start_position(n):
    """The Chess960 start position number n (0-959, 518 the normal one), as White's rank."""
    rank = [None] * 8
    rank[2 * (n % 4) + 1] = "B"
    n //= 4
    rank[2 * (n % 4)] = "B"
    n //= 4
    free = [i for i in range(8) if rank[i] is None]
    rank[free[n % 6]] = "Q"
    n //= 6
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [i for i in range(8) if rank[i] is None]
    for k in knights:
        rank[free[k]] = "N"
    free = [i for i in range(8) if rank[i] is None]
    for i, piece in zip(free, "RKR"):
        rank[i] = piece
    return "".join(rank)


def start_fen(n):
    rank = start_position(n)
    rooks = [i for i, p in enumerate(rank) if p == "R"]
    files = "abcdefgh"
    rights = files[rooks[1]].upper() + files[rooks[0]].upper() + files[rooks[1]] + files[rooks[0]]
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (rank.lower(), rank, rights)


class Referee:
    def __init__(self, command):
        self.engine = Engine(command)

    def judge(self, fen, moves):
        """(legal moves, in check, FEN) of the position after the moves."""
        position = "position fen " + fen + (" moves " + " ".join(moves) if moves else "")
        self.engine.send(position)
        self.engine.send("go perft 1")
        lines = self.engine.wait_for("Nodes searched")
        legal = {line.split(":")[0] for line in lines if ":" in line and
                 not line.startswith("Nodes")}
        self.engine.send("d")
        lines = self.engine.wait_for("Checkers")
        now = [line[5:] for line in lines if line.startswith("Fen: ")][0]
        checkers = lines[-1][len("Checkers:"):].strip()
        return legal, checkers != "", now


def play_game(players, white, fen, referee, args, stats):
    moves = []
    clock = [args.base, args.base]
    seen = {}
    for p in players:
        p.send("ucinewgame")
        p.ready()
    while True:
        legal, check, now = referee.judge(fen, moves)
        key = " ".join(now.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        turn = len(moves) % 2
        if not legal:
            return ("0-1" if turn == 0 else "1-0") if check else "1/2-1/2", "mate" if check else "stalemate"
        if seen[key] >= 3:
            return "1/2-1/2", "repetition"
        if int(now.split()[4]) >= 100:
            return "1/2-1/2", "fifty moves"
        if len(moves) >= args.max_plies:
            return "1/2-1/2", "ply limit"
        player = players[white if turn == 0 else 1 - white]
        player.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))
        player.send("go wtime %d btime %d winc %d binc %d" % (clock[0], clock[1], args.inc, args.inc))
        begin = time.monotonic()
        lines = player.wait_for("bestmove")
        used = int((time.monotonic() - begin) * 1000)
        clock[turn] -= used
        if clock[turn] < 0:
            stats["time"] += 1
            return ("0-1" if turn == 0 else "1-0"), "time (%s)" % player.name
        clock[turn] += args.inc
        move = lines[-1].split()[1]
        if move not in legal:
            stats["illegal"] += 1
            print("ILLEGAL %s by %s in %s moves %s" % (move, player.name, fen, " ".join(moves)))
            return ("0-1" if turn == 0 else "1-0"), "illegal move"
        moves.append(move)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--first", default="build/zelvanchess -u")
    parser.add_argument("--second", default="/usr/games/stockfish")
    parser.add_argument("--second-line", action="append", default=[],
                        help="a line sent to the second engine (may be repeated)")
    parser.add_argument("--referee", default="/usr/games/stockfish")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--base", type=int, default=10000)
    parser.add_argument("--inc", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-plies", type=int, default=400)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    first, second = Engine(args.first), Engine(args.second)
    for line in args.second_line:
        second.send(line)
    second.ready()
    referee = Referee(args.referee)
    stats = {"illegal": 0, "time": 0}
    score, results = 0.0, {"1-0": 0, "0-1": 0, "1/2-1/2": 0}
    number = 0
    for game in range(args.games):
        if game % 2 == 0:
            number = rng.randrange(960)
        fen = start_fen(number)
        white = game % 2  # 0: the first engine has White
        result, why = play_game([first, second], white, fen, referee, args, stats)
        results[result] += 1
        points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
        score += points if white == 0 else 1.0 - points
        print("game %d: position %d, first engine %s: %s (%s); score %.1f/%d" %
              (game + 1, number, "White" if white == 0 else "Black", result, why, score, game + 1))
        sys.stdout.flush()
    faults = 0
    for e in (first, second, referee.engine):
        if e.quit() != 0:
            faults += 1
    print("games %d, first engine %.1f/%d, illegal moves %d, losses on time %d, faults %d" %
          (args.games, score, args.games, stats["illegal"], stats["time"], faults))
    return 0 if stats["illegal"] == 0 and faults == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
