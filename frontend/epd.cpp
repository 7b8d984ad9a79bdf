// EPD positions for the front end: the EPD/FEN reader, the EPD file walker shared by
// `load` and solve mode, the EPD writer, the board check and the position commands.
#include "frontend/epd.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frontend/atak.h"
#include "frontend/chess960.h"
#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/init.h"
#include "frontend/output.h"
#include "frontend/prompt.h"
#include "frontend/safefile.h"
#include "frontend/util.h"

namespace frontend {

loaded_epd_t LoadedEPD = {};

static const char STANDARD_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
char start_fen[128] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The EPD file being walked, shared by ReadEPDFile and LoadEPD: its name and the number of
// positions read from it.
static FILE* epd_fp = nullptr;
static char epd_name[128];
static int epd_position = 0;

// Everything a failed load must put back: the position, the history count and its start.
struct position_snapshot_t {
  Board board;
  int cboard[64];
  int game_cnt;
  int real_game_cnt;
  int chess960;
  char start_fen[128];
};

static void take_snapshot(position_snapshot_t* s);
static void restore_snapshot(const position_snapshot_t* s);
static const char* find_operation(const char* ops, const char* name);
static int read_number(const char** p, int* value);
static void send_position(command_result_t* r);
static void show_loaded();
static char* read_placement(char* p);
static void read_after_position(const char* ops);

int ParseEPD(char* p) {
  memset(&board, 0, sizeof board);
  ResetCastleFiles();
  board.ep_square = -1;

  p = read_placement(p);
  if (p == nullptr) return 1;
  for (int colour = WHITE; colour <= BLACK; colour++) {
    BitBoard k = board.pieces[colour][KING];
    board.king_square[colour] =
        k ? static_cast<short>(leadz(k)) : static_cast<short>(colour == WHITE ? E1 : E8);
  }
  UpdateFriends();
  UpdateCBoard();
  UpdateRotatedBoards();

  if (*p == ' ') p++;
  if ((p[0] != 'w' && p[0] != 'b') || p[1] != ' ') return 1;
  board.side = p[0] == 'w' ? WHITE : BLACK;
  p += 2;

  const char* castling = p;
  int castling_len = ReadCastling(p);
  if (castling_len < 0 || p[castling_len] != ' ') return 1;
  p += castling_len + 1;

  if (p[0] == '-') {
    p++;
  } else if (p[0] >= 'a' && p[0] <= 'h' && (p[1] == '3' || p[1] == '6')) {
    board.ep_square = static_cast<short>((p[1] - '1') * 8 + (p[0] - 'a'));
    p += 2;
  } else {
    return 1;
  }
  if (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) return 1;

  // KQkq rights that normal chess cannot give are read again as X-FEN: a Chess960 position
  // with its king and rooks where they stand.
  if (!Chess960 && board.castling != 0 && !ValidateBoard()) {
    Chess960 = 1;
    ReadCastling(castling);
    if (!ValidateBoard()) {
      Chess960 = 0;
      ReadCastling(castling);
    }
  }
  read_after_position(p);
  return 0;
}

// Puts the pieces of the board field, rank 8 first, on the cleared board; returns the text
// after the field, or null when the field is not a board.
static char* read_placement(char* p) {
  // `file` counts the squares used in the current rank.
  int rank = 7, file = 0;
  while (*p != '\0' && *p != ' ') {
    char c = *p++;
    if (c == '/') {
      rank--;
      file = 0;
    } else if (c >= '0' && c <= '9') {
      file += c - '0';
    } else {
      const char* w = strchr("PNBRQK", c);
      const char* b = strchr("pnbrqk", c);
      if (c != '\0' && (w != nullptr || b != nullptr)) {
        if (file >= 8 || rank < 0) return nullptr;
        int colour = w != nullptr ? WHITE : BLACK;
        int piece = static_cast<int>((w != nullptr ? w - "PNBRQK" : b - "pnbrqk") + 1);
        board.pieces[colour][piece] |= BitPosArray[rank * 8 + file];
      }
      file++;
    }
    if (file > 8 || rank < 0) return nullptr;
    if (file == 8 && *p != ' ' && *p != '/') return nullptr;
  }
  return p;
}

// What follows the four position fields: a FEN goes on with the half-move clock and the
// move number, EPD with operations (bm and id are kept). Sets the start of the history.
static void read_after_position(const char* ops) {
  int halfmove = 0, fullmove = 1;
  if (read_number(&ops, &halfmove) && !read_number(&ops, &fullmove)) fullmove = 1;
  if (halfmove > 100) halfmove = 100;
  if (fullmove < 1 || fullmove > 9999) fullmove = 1;

  LoadedEPD.solution[0] = '\0';
  LoadedEPD.id[0] = '\0';
  const char* op = find_operation(ops, "bm");
  if (op != nullptr) sscanf(op, "bm %63[^;];", LoadedEPD.solution);
  op = find_operation(ops, "id");
  if (op != nullptr) sscanf(op, "id %31[^;];", LoadedEPD.id);

  char fields[100];
  BoardToEPD(fields, sizeof fields);
  snprintf(start_fen, sizeof start_fen, "%s %d %d", fields, halfmove, fullmove);
}

// The outermost rook of `side` on its first rank from the edge of `wing` towards the
// king's file; -1 for none.
static int OutermostRookFile(int side, int wing, int king_file) {
  int home = side == WHITE ? A1 : A8;
  int step = wing == KING_SIDE ? -1 : 1;
  for (int file = wing == KING_SIDE ? 7 : 0; file != king_file; file += step)
    if (board.pieces[side][ROOK] & BitPosArray[home + file]) return file;
  return -1;
}

int ReadCastling(const char* text) {
  const char* p = text;
  board.castling = 0;
  ResetCastleFiles();
  if (*p == '-') return 1;
  bool standard = true;
  for (; *p != '\0' && *p != ' '; p++) {
    char c = *p;
    int side = isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK;
    int home = side == WHITE ? A1 : A8;
    int k = board.king_square[side];
    // Rights with the king off its first rank are kept, so that the board check finds them.
    int king_file =
        RANK(k) == RANK(home) && (board.pieces[side][KING] & BitPosArray[k]) ? FILE_OF(k) : 4;
    int wing, file;
    char lower = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower == 'k' || lower == 'q') {
      // In Chess960 the outermost rook of the wing; in normal chess, and without such a
      // rook, the usual file, which the board check then finds right or wrong.
      wing = lower == 'k' ? KING_SIDE : QUEEN_SIDE;
      file = Chess960 ? OutermostRookFile(side, wing, king_file) : -1;
      if (file < 0) file = wing == KING_SIDE ? 7 : 0;
    } else if (lower >= 'a' && lower <= 'h') {
      file = lower - 'a';
      if (file == king_file) return -1;
      wing = file > king_file ? KING_SIDE : QUEEN_SIDE;
      if (king_file != 4 || file != (wing == KING_SIDE ? 7 : 0)) standard = false;
    } else {
      return -1;
    }
    board.castling |= CastleRight(side, wing);
    board.castle_file[side][wing] = static_cast<short>(file);
  }
  if (!standard) Chess960 = 1;
  return static_cast<int>(p - text);
}

void CastlingToText(char* out) {
  int n = 0;
  for (int side = WHITE; side <= BLACK; side++) {
    for (int wing = KING_SIDE; wing <= QUEEN_SIDE; wing++) {
      if (!(board.castling & CastleRight(side, wing))) continue;
      int file = board.castle_file[side][wing];
      char letter = wing == KING_SIDE ? 'K' : 'Q';
      // A rook with another of its colour beyond it is named by its file.
      if (Chess960 && OutermostRookFile(side, wing, FILE_OF(board.king_square[side])) != file)
        letter = static_cast<char>('A' + file);
      out[n++] =
          side == WHITE ? letter : static_cast<char>(tolower(static_cast<unsigned char>(letter)));
    }
  }
  if (n == 0) out[n++] = '-';
  out[n] = '\0';
}

short ReadEPDFile(const char* file, short op) {
  if (op == 1) {
    if (epd_fp != nullptr) fclose(epd_fp);
    epd_fp = nullptr;
    return 0;
  }
  if (epd_fp == nullptr) {
    epd_fp = SafeFileRead(file);
    if (epd_fp == nullptr) {
      printf("Error opening file %s\n", file);
      return 0;
    }
    snprintf(epd_name, sizeof epd_name, "%s", file);
    epd_position = 0;
  }
  char line[127];
  for (;;) {
    if (fgets(line, sizeof line, epd_fp) == nullptr) {
      fclose(epd_fp);
      epd_fp = nullptr;
      return 0;
    }
    // The rest of an over-long line is dropped, so that it is not read as a line of its own.
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] != '\n') {
      int c;
      while ((c = getc(epd_fp)) != EOF && c != '\n') {
      }
    }
    snprintf(LoadedEPD.epd_line, sizeof LoadedEPD.epd_line, "%s", line);
    char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '#') continue;
    if (ParseEPD(p) != 0) continue;
    epd_position++;
    if (op == 0) printf("\n%s : Best move = %s\n", LoadedEPD.id, LoadedEPD.solution);
    return 1;
  }
}

int LoadEPD(char* p) {
  char file[128] = "";
  int n = 1;
  sscanf(p, "%127s %d ", file, &n);
  if (n < 1) n = 1;
  if (file[0] == '\0') {
    puts("Invalid filename.");
    return -1;
  }

  // A failed load keeps the position as it was; the board is shown where a load of one
  // position would have shown it.
  position_snapshot_t before;
  take_snapshot(&before);
  if (strcmp(file, "next") == 0) {
    if (!ReadEPDFile(file, 2)) {
      restore_snapshot(&before);
      ShowBoard();
      return 0;
    }
  } else {
    if (epd_fp != nullptr) ReadEPDFile(file, 1);
    FILE* probe = SafeFileRead(file);
    if (probe == nullptr) {
      // The file is tried once more, to skip to the position or to read it, and that
      // failure is reported too.
      printf("Error opening file %s\n", file);
      printf("Error opening file %s\n", file);
      if (n > 1)
        puts("File position exceeded");
      else
        ShowBoard();
      return 0;
    }
    fclose(probe);
    for (int i = 1; i <= n; i++) {
      if (!ReadEPDFile(file, 2)) {
        puts("File position exceeded");
        restore_snapshot(&before);
        return 0;
      }
    }
  }
  show_loaded();
  ShowBoard();
  NewPosition();
  return 1;
}

int SaveEPD(char* p) {
  char file[128] = "";
  sscanf(p, "%127s ", file);
  FILE* fp = SafeFileAppend(file);
  if (fp == nullptr) {
    // A FIFO or device is left alone; the system has no words for why.
    if (errno == EINVAL) errno = 0;
    SafeFileCannotWrite(file);
    return 0;
  }
  char fields[100];
  BoardToEPD(fields, sizeof fields);
  errno = 0;
  fprintf(fp, "%s bm 1; id 1;\n", fields);
  bool failed = fflush(fp) != 0 || ferror(fp);
  int err = errno;
  if (fclose(fp) != 0 || failed) {
    if (failed) errno = err;
    if (errno == 0) errno = EIO;
    SafeFileCannotWrite(file);
    return 0;
  }
  return 1;
}

void BoardToEPD(char* buf, size_t size) {
  char text[100];
  int len = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int sq = rank * 8 + file;
      if (cboard[sq] == EMPTY) {
        empty++;
        continue;
      }
      if (empty > 0) text[len++] = static_cast<char>('0' + empty);
      empty = 0;
      bool black = (board.friends[BLACK] & BitPosArray[sq]) != 0;
      text[len++] = black ? lnotation[cboard[sq]] : notation[cboard[sq]];
    }
    if (empty > 0) text[len++] = static_cast<char>('0' + empty);
    if (rank > 0) text[len++] = '/';
  }
  text[len++] = ' ';
  text[len++] = board.side == WHITE ? 'w' : 'b';
  text[len++] = ' ';
  CastlingToText(text + len);
  len += static_cast<int>(strlen(text + len));
  text[len++] = ' ';
  if (board.ep_square >= 0 && board.ep_square < 64) {
    text[len++] = algbr[board.ep_square][0];
    text[len++] = algbr[board.ep_square][1];
  } else {
    text[len++] = '-';
  }
  text[len] = '\0';
  snprintf(buf, size, "%s", text);
}

int BoardWrong() {
  return ValidateBoard() ? 0 : 1;
}

int CheckBoard() {
  if (!BoardWrong()) return 1;
  SET(BOARD_WRONG);
  if (flags & XBOARD) {
    puts("telluser Board is wrong!");
    fflush(stdout);
  } else {
    puts("Board is wrong!");
  }
  return 0;
}

void ResetStartPosition() {
  snprintf(start_fen, sizeof start_fen, "%s", STANDARD_FEN);
}

int StartIsStandard() {
  return strcmp(start_fen, STANDARD_FEN) == 0;
}

int StartSide() {
  const char* p = strchr(start_fen, ' ');
  return p != nullptr && p[1] == 'b' ? BLACK : WHITE;
}

int StartMoveNumber() {
  // The move number is the last field.
  const char* p = strrchr(start_fen, ' ');
  int n = p != nullptr ? atoi(p + 1) : 1;
  return n > 0 ? n : 1;
}

void SetBoardCommand(command_result_t* r, char* args) {
  char text[128];
  snprintf(text, sizeof text, "%s", args);
  int parsed = ParseEPD(text) == 0;
  NewPosition();
  SetGameOver(0);
  r->side_changes = true;
  Replay.pgnloaded = 0;
  if (!parsed) {
    // The position fields did not parse: the board is only partly set up.
    SET(BOARD_WRONG);
    puts((flags & XBOARD) ? "telluser Board is wrong!" : "Board is wrong!");
    fflush(stdout);
    return;
  }
  if (!CheckBoard()) return;
  send_position(r);
  // The adapter plays neither side after a new position; at the console the next move then
  // asks for the reply itself, or the prompt would wait for an answer that never comes.
  if (!(flags & XBOARD) && !(flags & MANUAL)) r->auto_go = AUTO_GO_ON;
}

void LoadCommand(command_result_t* r, char* args) {
  int loaded = LoadEPD(args);
  Replay.pgnloaded = 0;
  if (loaded == 0) printf("Error reading file '%s'\n", args);
  if (loaded != 1) return;
  SetGameOver(0);
  r->side_changes = true;
  if (!CheckBoard()) {
    puts("Board is wrong!");
    return;
  }
  send_position(r);
  r->auto_go = AUTO_GO_ON;
}

void SaveCommand(char* args) {
  if (args[0] == '\0') {
    puts("Invalid filename.");
    return;
  }
  // The confirmation names the file as SaveEPD takes it, the first word.
  char file[128] = "";
  sscanf(args, "%127s", file);
  if (SaveEPD(args) && !(flags & XBOARD)) printf("Position saved to %s.\n", file);
}

// The adapter learns the position as the front end now has it, with no history.
static void send_position(command_result_t* r) {
  char line[200];
  snprintf(line, sizeof line, "%ssetboard %s", AdapterVariantLine(), start_fen);
  ResultSend(r, line);
}

// Skips `n` blank-separated words of `p`.
static const char* skip_words(const char* p, int n) {
  for (int i = 0; i < n; i++) {
    while (isspace(static_cast<unsigned char>(*p))) p++;
    while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) p++;
  }
  return p;
}

// What a loaded position's EPD operations say, one line each, in words: "bm e4;" is
// "Best move: e4", "id "WAC.1";" is "Id: WAC.1". Operations without a name of their own
// keep their code. "bm 1; id 1;", the mark SaveEPD puts after every position it saves,
// says nothing and is not shown.
static void show_operations(const char* ops) {
  static const struct {
    const char* code;
    const char* name;
  } NAMES[] = {{"bm", "Best move"},
               {"am", "Avoid move"},
               {"id", "Id"},
               {"dm", "Mate in"},
               {"pm", "Predicted move"},
               {"pv", "Line"},
               {"ce", "Centipawn evaluation"},
               {"acd", "Depth searched"}};
  while (isspace(static_cast<unsigned char>(*ops))) ops++;
  // A FEN's half-move clock and move number are no operations.
  int number;
  const char* after = ops;
  if (read_number(&after, &number)) {
    ops = after;
    if (read_number(&after, &number)) ops = after;
  }
  char text[128];
  snprintf(text, sizeof text, "%s", ops);
  size_t len = strlen(text);
  while (len > 0 && isspace(static_cast<unsigned char>(text[len - 1]))) text[--len] = '\0';
  if (strcmp(text, "bm 1; id 1;") == 0) return;
  char* op = text;
  while (*op != '\0') {
    // One operation runs to its semicolon, outside quotes.
    char* end = op;
    bool quoted = false;
    while (*end != '\0' && (quoted || *end != ';')) {
      if (*end == '"') quoted = !quoted;
      end++;
    }
    bool last = *end == '\0';
    *end = '\0';
    while (isspace(static_cast<unsigned char>(*op))) op++;
    char* operand = op + (skip_words(op, 1) - op);  // the same text, writable
    if (*operand != '\0') *operand++ = '\0';
    while (isspace(static_cast<unsigned char>(*operand))) operand++;
    size_t n = strlen(operand);
    if (n >= 2 && operand[0] == '"' && operand[n - 1] == '"') {
      operand[n - 1] = '\0';
      operand++;
    }
    if (*op != '\0') {
      const char* name = op;
      for (const auto& entry : NAMES)
        if (strcmp(op, entry.code) == 0) name = entry.name;
      if (op[0] == 'c' && op[1] >= '0' && op[1] <= '9' && op[2] == '\0') name = "Comment";
      printf("%s: %s\n", name, operand);
    }
    if (last) break;
    op = end + 1;
  }
}

// Which position of which file has been loaded, and what its operations say.
static void show_loaded() {
  printf("\nPosition %d of %s\n", epd_position, epd_name);
  show_operations(skip_words(LoadedEPD.epd_line, 4));
}

static void take_snapshot(position_snapshot_t* s) {
  s->board = board;
  memcpy(s->cboard, cboard, sizeof s->cboard);
  s->game_cnt = GameCnt;
  s->real_game_cnt = PromptMoveCount();
  s->chess960 = Chess960;
  memcpy(s->start_fen, start_fen, sizeof s->start_fen);
}

static void restore_snapshot(const position_snapshot_t* s) {
  board = s->board;
  memcpy(cboard, s->cboard, sizeof s->cboard);
  GameCnt = s->game_cnt;
  PromptNamesMoveCount(s->real_game_cnt);
  Chess960 = s->chess960;
  memcpy(start_fen, s->start_fen, sizeof start_fen);
}

// An operation counts only as a whole word at the start of an operation, so that "bm"
// inside a comment operation or a move such as "Qbm" is not taken for it.
static const char* find_operation(const char* ops, const char* name) {
  size_t n = strlen(name);
  bool in_quotes = false;
  for (const char* p = ops; *p != '\0'; p++) {
    if (*p == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    bool at_word_start = p == ops || isspace(static_cast<unsigned char>(p[-1])) || p[-1] == ';';
    if (at_word_start && strncmp(p, name, n) == 0 && isspace(static_cast<unsigned char>(p[n])))
      return p;
  }
  return nullptr;
}

// Reads a decimal number after blanks; on success advances `p`.
static int read_number(const char** p, int* value) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') s++;
  if (!isdigit(static_cast<unsigned char>(*s))) return 0;
  int v = 0;
  while (isdigit(static_cast<unsigned char>(*s))) {
    if (v < 100000) v = v * 10 + (*s - '0');
    s++;
  }
  if (*s != '\0' && !isspace(static_cast<unsigned char>(*s))) return 0;
  *value = v;
  *p = s;
  return 1;
}

}  // namespace frontend
