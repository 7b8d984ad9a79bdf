// The models and benchmarks of zelvanchess-bench, one entry point each.
#pragma once

// Each prints its figures and returns the process exit status.
int bench_perft_frontend(const char* fen, int depth);
int bench_perft_adapter(const char* fen, int depth);
// `chess960`: castling rights with kings and rooks on any files (Shredder-FEN or X-FEN).
int bench_perft_engine(const char* fen, int depth, bool chess960 = false);
// Compiles a book from a PGN file, with games per second and peak memory.
int bench_bookmake(const char* pgn_file);
// Searches a fixed set of positions to a fixed depth: node signature and speed.
int bench_search(int depth, int threads);
// Searches the same positions for a fixed time each: the node rate with THREADS threads.
int bench_speed(int milliseconds, int threads);
// Time and main-thread nodes to a depth, one thread against THREADS, over RUNS rounds.
int bench_depth(int depth, int threads, int runs);
