// EPD positions for the front end: reading positions from EPD or FEN text and files,
// appending the current position to a file, the position commands, and the position a
// game's history starts from.
#pragma once

#include <stddef.h>

namespace frontend {

struct command_result_t;

// The last position read from an EPD file: its best move (bm) and identifier (id)
// operations, and the line itself, newline included.
struct loaded_epd_t {
  char solution[64];
  char id[32];
  char epd_line[128];
};
extern loaded_epd_t LoadedEPD;

// The position the game history begins at, as a FEN with half-move clock and move number.
extern char start_fen[128];

// Sets up the position from EPD or FEN text: 0 when the four position fields were
// accepted, 1 otherwise (the board is then partly set up).
int ParseEPD(char* p);
// Reads the FEN castling field at `text` on the pieces set up (king_square included): "-",
// KQkq (in Chess960 the outermost rook of a wing, X-FEN; else the a and h rooks) or rook
// file letters (HAha, Shredder-FEN), and a file letter that names a rook or king off their
// normal-chess files makes the game Chess960. The length of the field read, or -1 at a
// character that is no right.
int ReadCastling(const char* text);
// The castling field of the current board: KQkq, in Chess960 a file letter for a rook that
// is not the outermost of its wing (X-FEN).
void CastlingToText(char* out);
// Mode 0 or 2: the next position of the file (mode 0 also prints id and solution);
// 1 when read, 0 at the end. Mode 1 closes the open file.
short ReadEPDFile(const char* file, short op);
// The `load` command's work: 1 when a position was loaded and shown, 0 when the file or
// the position could not be read (the position is unchanged), -1 without a file name.
int LoadEPD(char* p);
// Appends the current position to the file named by the first word; 1 when written.
int SaveEPD(char* p);

// The four position fields of the current board.
void BoardToEPD(char* buf, size_t size);
// 1 when the position fails `ValidateBoard`, the rule the adapter and engine hold a set-up
// position to as well.
int BoardWrong();
// The board check of the position commands: 1 when good; otherwise sets BOARD_WRONG, says
// so and returns 0.
int CheckBoard();

// Resets the start of the history to the standard start position.
void ResetStartPosition();
// 1 when the history starts from the standard start position with move number 1.
int StartIsStandard();
// The move number and side to move at the start of the history.
int StartMoveNumber();
int StartSide();

// The position commands: setboard, load/epdload, save/epdsave.
void SetBoardCommand(command_result_t* r, char* args);
void LoadCommand(command_result_t* r, char* args);
void SaveCommand(char* args);

}  // namespace frontend
