// Chess960 start positions by their standard number.
#include "frontend/chess960.h"

#include <ctype.h>
#include <stdio.h>

#include "frontend/common.h"

namespace frontend {

// The i-th empty square of the back rank, counted from the a file.
static int NthEmpty(const char* rank, int i) {
  for (int file = 0; file < 8; file++)
    if (rank[file] == ' ' && i-- == 0) return file;
  return -1;
}

// The number is read digit by digit: the light-squared bishop (b, d, f, h), the
// dark-squared one (a, c, e, g), the queen on one of the six squares left, the two knights
// on one of the ten pairs of the five left; the rook, king and rook fill the last three.
void Chess960BackRank(int n, char* out) {
  static const int KNIGHT_PAIRS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                          {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  for (int file = 0; file < 8; file++) out[file] = ' ';
  out[8] = '\0';
  out[2 * (n % 4) + 1] = 'B';
  n /= 4;
  out[2 * (n % 4)] = 'B';
  n /= 4;
  out[NthEmpty(out, n % 6)] = 'Q';
  n /= 6;
  // The second knight's square is counted before the first is placed.
  int second = NthEmpty(out, KNIGHT_PAIRS[n][1]);
  out[NthEmpty(out, KNIGHT_PAIRS[n][0])] = 'N';
  out[second] = 'N';
  static const char LAST[] = "RKR";
  for (int i = 0; i < 3; i++) out[NthEmpty(out, 0)] = LAST[i];
}

bool Chess960StartFen(int n, char* fen, size_t size) {
  if (n < 0 || n >= CHESS960_POSITIONS) return false;
  char white[9], black[9];
  Chess960BackRank(n, white);
  for (int i = 0; i <= 8; i++)
    black[i] = static_cast<char>(tolower(static_cast<unsigned char>(white[i])));
  int len = snprintf(fen, size, "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1", black, white);
  return len > 0 && static_cast<size_t>(len) < size;
}

static int adapter_chess960 = 0;

void AdapterVariantIs(int chess960) {
  adapter_chess960 = chess960 ? 1 : 0;
}

const char* AdapterVariantLine() {
  int want = Chess960 ? 1 : 0;
  if (want == adapter_chess960) return "";
  adapter_chess960 = want;
  return want ? "variant fischerandom\n" : "variant normal\n";
}

}  // namespace frontend
