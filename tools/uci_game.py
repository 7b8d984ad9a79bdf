#!/usr/bin/env python3
"""A small UCI client: plays one game between two UCI engines and writes it as PGN.

    tools/uci_game.py [--white CMD] [--black CMD] [--movetime MS] [--max-plies N] [--pgn FILE]

Both sides default to "build/zelvanchess -u"; any UCI engine will do for the other side,
for example --black /usr/games/stockfish. The client does the hand-shake ("uci" ...
"uciok", "isready" ... "readyok", "ucinewgame"), then sends each engine "position startpos
moves ..." and "go movetime MS" in turn and plays the move of its "bestmove" line. The game
ends when the side to move has no move ("bestmove 0000" or "(none)"), or after --max-plies
half-moves. The PGN holds the moves in coordinate notation; pass it through pgn-extract
to check the moves and get SAN (tools/uci_game.sh does).
"""

import argparse
import os
import select
import shlex
import subprocess
import sys
import time


class Engine:
    def __init__(self, command, log):
        self.name = command
        self.log = log
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     bufsize=0)
        self.pending = b""

    def send(self, line):
        self.log.write("> %s\n" % line)
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_line(self, deadline):
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%s: no answer in time" % self.name)
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    raise EOFError("%s: output ended" % self.name)
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        text = line.decode(errors="replace").rstrip("\r")
        self.log.write("< %s\n" % text)
        return text

    def wait_for(self, word, seconds):
        deadline = time.monotonic() + seconds
        while True:
            line = self.read_line(deadline)
            if line.split()[:1] == [word]:
                return line

    def start(self):
        self.send("uci")
        id_name = None
        deadline = time.monotonic() + 20
        while True:
            line = self.read_line(deadline)
            if line.startswith("id name "):
                id_name = line[8:]
            if line == "uciok":
                break
        self.send("isready")
        self.wait_for("readyok", 20)
        self.send("ucinewgame")
        self.send("isready")
        self.wait_for("readyok", 20)
        return id_name or self.name

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
        return self.proc.returncode


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "build", "zelvanchess") + " -u"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--white", default=default)
    parser.add_argument("--black", default=default)
    parser.add_argument("--movetime", type=int, default=200, help="milliseconds per move")
    parser.add_argument("--max-plies", type=int, default=300)
    parser.add_argument("--pgn", default="uci_game.pgn")
    parser.add_argument("--log", default="uci_game.log")
    args = parser.parse_args()

    with open(args.log, "w") as log:
        engines = [Engine(args.white, log), Engine(args.black, log)]
        names = [e.start() for e in engines]
        moves = []
        reason = "move limit reached"
        while len(moves) < args.max_plies:
            side = len(moves) % 2
            engine = engines[side]
            position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
            engine.send(position)
            engine.send("go movetime %d" % args.movetime)
            line = engine.wait_for("bestmove", args.movetime / 1000.0 + 30)
            words = line.split()
            move = words[1] if len(words) > 1 else "0000"
            if move in ("0000", "(none)"):
                # No legal move: mate or stalemate; the PGN check tells them apart.
                reason = "%s has no legal move" % ("White", "Black")[side]
                break
            moves.append(move)
        statuses = [e.quit() for e in engines]

    tags = [("Event", "UCI client game"), ("Site", "?"), ("Date", time.strftime("%Y.%m.%d")),
            ("Round", "1"), ("White", names[0]), ("Black", names[1]),
            ("Result", "*")]
    text = "".join('[%s "%s"]\n' % tag for tag in tags) + "\n"
    line = ""
    for i, move in enumerate(moves):
        word = ("%d. " % (i // 2 + 1) if i % 2 == 0 else "") + move
        if len(line) + len(word) + 1 > 79:
            text += line.rstrip() + "\n"
            line = ""
        line += word + " "
    text += line + "*\n"
    with open(args.pgn, "w") as out:
        out.write(text)

    print("%s - %s: %d plies, %s" % (names[0], names[1], len(moves), reason))
    print("engines ended with status %s" % ", ".join(str(s) for s in statuses))
    print("game written to %s, protocol log to %s" % (args.pgn, args.log))
    return 0 if all(s == 0 for s in statuses) else 1


if __name__ == "__main__":
    sys.exit(main())
