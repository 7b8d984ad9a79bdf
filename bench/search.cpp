// Search bench: a fixed list of middlegame and endgame positions searched to a fixed depth,
// each with a fresh table. The total node count is the search's signature: it changes only
// when the search or the evaluation behaves differently. Glaurung, when installed, searches
// the same positions as a speed yardstick.
#include "engine/search.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/fen.h"
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine/sort.h"
#include "engine/trans.h"
#include "engine/util.h"

namespace {

const char* const BENCH_POSITIONS[] = {
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 4 8",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq - 1 7",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pppn1pbp/3p1np1/4p3/2PPP3/2N1BP2/PP2N1PP/R2QKB1R w KQ - 2 8",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 12",
    "r2qr1k1/1b1nbppp/p2ppn2/1p6/3NPP2/P1N1B3/1PPQB1PP/2KR3R w - - 2 13",
    "rnb2rk1/pp2qppp/2p2n2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/2KR3R w - - 0 13",
    "3r1rk1/p1q2ppp/1pn1pn2/2b5/2P5/P1N1PN2/1BQ2PPP/3R1RK1 w - - 0 16",
    "r1bqr1k1/pp3pbp/2pp1np1/3P4/2P1P3/2N2N2/PP2BPPP/R2QR1K1 b - - 0 11",
    "2kr3r/ppqn1pp1/2pbp2p/7P/3PQ3/5NP1/PPPB1P2/2KR3R w - - 1 17",
    "r2q1rk1/1p1nbppp/p2pbn2/4p3/4P3/1NN1BP2/PPPQ2PP/2KR1B1R w - - 4 11",
    "1r2r1k1/p4ppp/2pq1n2/3p4/3P4/2PBP3/P4PPP/R2Q1RK1 w - - 0 18",
    "r3r1k1/pp3pbp/1qp1b1p1/2B5/2BP4/Q1n2N2/P4PPP/3R1K1R w - - 4 18",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p1k4/p1p1p3/P1P1P3/1P1K4/8/8 w - - 0 1",
    "8/5pk1/6p1/8/5PPP/8/r7/4R1K1 w - - 0 40",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/3k4/3p4/3P4/3K4/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/6pk/6p1/8/1P6/P5P1/5P1P/6K1 w - - 0 35",
    "8/3k4/8/2P5/1P6/8/5K2/8 w - - 0 1",
    "2r3k1/5ppp/8/8/3R4/6P1/5P1P/6K1 b - - 0 30",
    "8/4kp2/4p3/2n5/5N2/4PK2/5P2/8 w - - 0 40",
    "6k1/1b3pp1/p6p/1p6/1P6/P3B2P/5PP1/6K1 w - - 0 35",
    "8/8/3k4/8/2B5/5K2/4N3/8 w - - 0 60",
    "5k2/8/4PK2/8/8/8/8/8 w - - 0 70",
    "8/1r6/8/3k4/8/3K4/6R1/8 w - - 0 50",
};

constexpr int BENCH_POSITION_NB = (int)(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);

void bench_engine_init() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::engine_init();
  engine::option_set("OwnBook", "false");
  // ZELVAN_BENCH_SEARCH=Modern measures the modern search (its count is no signature);
  // ZELVAN_BENCH_PARTS_OFF leaves parts of it out (the letters of "Search Parts Off").
  if (const char* search = getenv("ZELVAN_BENCH_SEARCH")) engine::option_set("Search", search);
  if (const char* off = getenv("ZELVAN_BENCH_PARTS_OFF")) {
    engine::option_set("Search Parts Off", off);
  }
  engine::init_deferred();
  engine::protocol_set_input(-1);  // no commands arrive during the bench
}

static bool bench_is_classic() {
  return strcmp(engine::option_get_string("Search"), "Classic") == 0;
}

// Searches one position under the limits of a `go` line with a fresh table; returns its node
// count and adds the time of the search alone (not of clearing the table) to `seconds`.
int64_t bench_one(const char* fen, const char* go, double* seconds) {
  char error[engine::FEN_ERROR_SIZE];
  if (!engine::board_from_fen(engine::SearchInput->board, fen, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", fen, error);
    exit(1);
  }
  engine::go_param_t param;
  engine::parse_go(go, &param);
  engine::search_set_limits(&param);
  engine::trans_clear(engine::Trans);
  auto start = std::chrono::steady_clock::now();
  engine::search();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  *seconds += elapsed.count();
  return engine::SearchMain->current->nodes_all;
}

// Glaurung on the same positions: total nodes and seconds from its last info lines.
bool bench_glaurung(int depth, int64_t* nodes, double* seconds) {
  const char* path = "/usr/games/glaurung";
  if (access(path, X_OK) != 0) return false;
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(to_child[1]);
    close(from_child[0]);
    execl(path, path, (char*)nullptr);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  FILE* in = fdopen(from_child[0], "r");
  auto say = [&](const std::string& text) {
    std::string line = text + "\n";
    if (write(to_child[1], line.data(), line.size()) < 0) return;
  };
  auto wait_for = [&](const char* prefix, std::string* last_info) {
    char buffer[8192];
    while (fgets(buffer, sizeof buffer, in) != nullptr) {
      if (last_info != nullptr && strncmp(buffer, "info", 4) == 0 && strstr(buffer, " nodes ")) {
        *last_info = buffer;
      }
      if (strncmp(buffer, prefix, strlen(prefix)) == 0) return true;
    }
    return false;
  };
  say("uci");
  bool ok = wait_for("uciok", nullptr);
  say("setoption name OwnBook value false");
  say("setoption name Hash value 16");
  say("setoption name Threads value 1");  // one thread, as ours
  *nodes = 0;
  *seconds = 0.0;
  for (int i = 0; ok && i < BENCH_POSITION_NB; i++) {
    say("ucinewgame");
    say("isready");
    ok = wait_for("readyok", nullptr);
    say(std::string("position fen ") + BENCH_POSITIONS[i]);
    auto start = std::chrono::steady_clock::now();
    say("go depth " + std::to_string(depth));
    std::string info;
    ok = ok && wait_for("bestmove", &info);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    *seconds += elapsed.count();
    const char* at = strstr(info.c_str(), " nodes ");
    if (at != nullptr) *nodes += atoll(at + 7);
  }
  say("quit");
  close(to_child[1]);
  fclose(in);
  int status;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    usleep(200000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  return ok;
}

// The search's info lines are not part of the figures: they go to /dev/null until unmuted.
FILE* bench_mute() {
  FILE* null = fopen("/dev/null", "w");
  engine::EngineOutput = null;
  return null;
}

void bench_unmute(FILE* null) {
  engine::EngineOutput = nullptr;
  if (null != nullptr) fclose(null);
}

// Searches every bench position under the limits of `go` with `threads` threads, its info
// lines thrown away; returns the total node count and the seconds of the searches.
int64_t bench_all(const char* go, int threads, double* seconds) {
  bench_engine_init();
  char threads_text[16];
  snprintf(threads_text, sizeof threads_text, "%d", threads);
  engine::option_set("Threads", threads_text);
  FILE* null = bench_mute();
  int64_t total = 0;
  *seconds = 0.0;
  for (int i = 0; i < BENCH_POSITION_NB; i++) total += bench_one(BENCH_POSITIONS[i], go, seconds);
  bench_unmute(null);
  return total;
}

}  // namespace

int bench_search(int depth, int threads) {
  char go[32];
  snprintf(go, sizeof go, "go depth %d", depth);
  double seconds;
  // With several threads the count is no signature: it varies from run to run.
  int64_t total = bench_all(go, threads, &seconds);

  double nps = seconds > 0.0 ? (double)total / seconds : 0.0;
  if (threads == 1 && !bench_is_classic()) {
    printf("search: %d positions, depth %d, %s search\n", BENCH_POSITION_NB, depth,
           engine::option_get_string("Search"));
    printf("nodes %lld\n", (long long)total);
  } else if (threads == 1) {
    printf("search: %d positions, depth %d\n", BENCH_POSITION_NB, depth);
    printf("nodes %lld (signature)\n", (long long)total);
  } else {
    printf("search: %d positions, depth %d, %d threads\n", BENCH_POSITION_NB, depth, threads);
    printf("nodes %lld\n", (long long)total);
  }
  printf("time %.3f s\n", seconds);
  printf("nps %.0f\n", nps);

  // The signature test sets ZELVAN_BENCH_NO_YARDSTICK: it needs the count, not the yardstick.
  int64_t glaurung_nodes;
  double glaurung_seconds;
  if (getenv("ZELVAN_BENCH_NO_YARDSTICK") != nullptr) {
    printf("glaurung: not run\n");
  } else if (bench_glaurung(depth, &glaurung_nodes, &glaurung_seconds) && glaurung_seconds > 0.0) {
    printf("glaurung: nodes %lld time %.3f s nps %.0f\n", (long long)glaurung_nodes,
           glaurung_seconds, (double)glaurung_nodes / glaurung_seconds);
  } else {
    printf("glaurung: not available\n");
  }
  fflush(stdout);
  return 0;
}

int bench_speed(int milliseconds, int threads) {
  // Every position for the same time: the node rate of a long search, where the helpers'
  // start-up is a small part of the whole.
  char go[32];
  snprintf(go, sizeof go, "go movetime %d", milliseconds);
  double seconds;
  int64_t total = bench_all(go, threads, &seconds);
  printf("speed: %d positions, %d ms each, %d threads\n", BENCH_POSITION_NB, milliseconds, threads);
  printf("nodes %lld\n", (long long)total);
  printf("time %.3f s\n", seconds);
  printf("nps %.0f\n", seconds > 0.0 ? (double)total / seconds : 0.0);
  fflush(stdout);
  return 0;
}

int bench_depth(int depth, int threads, int runs) {
  // Each position to the same depth with one thread and with `threads`, in turn, so that a slow
  // spell of a shared machine hits both alike. Besides the wall clock, the main thread's own
  // nodes to the depth: how much of the way the helpers' table entries saved it, a figure
  // that does not depend on how fast the processors ran.
  bench_engine_init();
  char go[32];
  snprintf(go, sizeof go, "go depth %d", depth);
  FILE* null = bench_mute();
  double seconds[2] = {0.0, 0.0};
  int64_t main_nodes[2] = {0, 0}, all_nodes[2] = {0, 0};
  std::string counts[2] = {"1", std::to_string(threads)};
  for (int run = 0; run < runs; run++) {
    for (int i = 0; i < BENCH_POSITION_NB; i++) {
      for (int k = 0; k < 2; k++) {
        engine::option_set("Threads", counts[k].c_str());
        all_nodes[k] += bench_one(BENCH_POSITIONS[i], go, &seconds[k]);
        main_nodes[k] += engine::SearchMain->current->nodes;
      }
    }
  }
  bench_unmute(null);
  printf("depth: %d positions, depth %d, %d runs, 1 and %d threads\n", BENCH_POSITION_NB, depth,
         runs, threads);
  printf("time %.3f s and %.3f s: %.2fx\n", seconds[0], seconds[1],
         seconds[1] > 0.0 ? seconds[0] / seconds[1] : 0.0);
  printf("main thread nodes %lld and %lld: %.2fx\n", (long long)main_nodes[0],
         (long long)main_nodes[1],
         main_nodes[1] > 0 ? (double)main_nodes[0] / (double)main_nodes[1] : 0.0);
  printf("all nodes %lld and %lld\n", (long long)all_nodes[0], (long long)all_nodes[1]);
  fflush(stdout);
  return 0;
}
