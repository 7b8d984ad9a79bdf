// Squares of the 16 x 16 mailbox board, their 64-square index and their text form.
#pragma once

namespace engine {

constexpr int SQUARE_NB = 256;
constexpr int SQUARE_NONE = 0;

// File and rank indexes of the real squares (files a..h, ranks 1..8).
constexpr int FILE_A = 4, FILE_B = 5, FILE_C = 6, FILE_D = 7;
constexpr int FILE_E = 8, FILE_F = 9, FILE_G = 10, FILE_H = 11;
constexpr int RANK_1 = 4, RANK_2 = 5, RANK_3 = 6, RANK_4 = 7;
constexpr int RANK_5 = 8, RANK_6 = 9, RANK_7 = 10, RANK_8 = 11;

// clang-format off
constexpr int A1 = 68,  B1 = 69,  C1 = 70,  D1 = 71,  E1 = 72,  F1 = 73,  G1 = 74,  H1 = 75;
constexpr int A2 = 84,  B2 = 85,  C2 = 86,  D2 = 87,  E2 = 88,  F2 = 89,  G2 = 90,  H2 = 91;
constexpr int A3 = 100, B3 = 101, C3 = 102, D3 = 103, E3 = 104, F3 = 105, G3 = 106, H3 = 107;
constexpr int A4 = 116, B4 = 117, C4 = 118, D4 = 119, E4 = 120, F4 = 121, G4 = 122, H4 = 123;
constexpr int A5 = 132, B5 = 133, C5 = 134, D5 = 135, E5 = 136, F5 = 137, G5 = 138, H5 = 139;
constexpr int A6 = 148, B6 = 149, C6 = 150, D6 = 151, E6 = 152, F6 = 153, G6 = 154, H6 = 155;
constexpr int A7 = 164, B7 = 165, C7 = 166, D7 = 167, E7 = 168, F7 = 169, G7 = 170, H7 = 171;
constexpr int A8 = 180, B8 = 181, C8 = 182, D8 = 183, E8 = 184, F8 = 185, G8 = 186, H8 = 187;
// clang-format on

extern const int SquareFrom64[64];
extern int SquareTo64[SQUARE_NB];
extern bool SquareIsPromote[SQUARE_NB];
extern const int RankMask[2];
extern const int PromoteRank[2];

void square_init();

constexpr bool square_is_ok(int square) {
  return ((square - 0x44) & ~0x77) == 0;
}
constexpr int square_make(int file, int rank) {
  return (rank << 4) | file;
}
constexpr int square_file(int square) {
  return square & 0xF;
}
constexpr int square_rank(int square) {
  return square >> 4;
}
// Rank index seen from colour's side: 5 is its second rank, 7 its fourth, 10 its seventh.
constexpr int square_rank_rel(int square, int colour) {
  return square_rank(square) ^ (colour == 0 ? 0 : 15);
}
// 0 for the dark squares (a1), 1 for the light ones.
constexpr int square_colour(int square) {
  return (square ^ (square >> 4)) & 1;
}
inline int square_to_64(int square) {
  return SquareTo64[square];
}
inline int square_from_64(int index) {
  return SquareFrom64[index];
}

constexpr int file_from_char(int c) {
  return c - 'a' + FILE_A;
}
constexpr int rank_from_char(int c) {
  return c - '1' + RANK_1;
}
constexpr int file_to_char(int file) {
  return file - FILE_A + 'a';
}
constexpr int rank_to_char(int rank) {
  return rank - RANK_1 + '1';
}

bool square_to_string(int square, char string[], int size);
int square_from_string(const char string[]);

}  // namespace engine
