// Set-up shared by the evaluation, pawn, recogniser and exchange tests: the evaluation's
// option-dependent tables, colour-flipped positions, and expected scores built from terms.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/colour.h"
#include "engine/eval.h"
#include "engine/material.h"
#include "engine/pawn.h"
#include "engine/recog.h"
#include "engine/see.h"
#include "engine/util.h"
#include "engine/value.h"
#include "engine_test.h"

namespace eval_test {

struct weights_t {
  int material = 100;
  int activity = 100;
  int king_safety = 100;
  int pawn_structure = 100;
  int passed_pawns = 100;
};

// The engine's deferred initialisation with the given option values; caches start empty.
inline void eval_setup(const weights_t& w = weights_t()) {
  engine_test::init_tables();
  static bool fixed = false;
  if (!fixed) {
    engine::pawn_init_bit();
    engine::value_init();
    fixed = true;
  }
  engine::option_set("Material", std::to_string(w.material).c_str());
  engine::option_set("Piece Activity", std::to_string(w.activity).c_str());
  engine::option_set("King Safety", std::to_string(w.king_safety).c_str());
  engine::option_set("Pawn Structure", std::to_string(w.pawn_structure).c_str());
  engine::option_set("Passed Pawns", std::to_string(w.passed_pawns).c_str());
  engine::pawn_init();
  engine::pawn_alloc();
  if (engine::Material.table != nullptr) {
    engine::my_free(engine::Material.table);
    engine::Material.table = nullptr;
  }
  engine::material_init();
  engine::material_alloc();
  engine::pst_init();
  engine::eval_init();
}

// Every test starts from the default weights and leaves them so for the other suites.
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override { eval_setup(); }
  void TearDown() override { eval_setup(); }
};

// The same position with colours swapped: ranks reversed, letters swapped, the other side
// to move, castling and en-passant fields mirrored.
inline std::string flip_fen(const std::string& fen) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos <= fen.size()) {
    size_t end = fen.find(' ', pos);
    if (end == std::string::npos) end = fen.size();
    fields.push_back(fen.substr(pos, end - pos));
    pos = end + 1;
  }
  auto swap_case = [](char c) {
    if (c >= 'a' && c <= 'z') return (char)(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return (char)(c - 'A' + 'a');
    return c;
  };

  std::vector<std::string> ranks;
  pos = 0;
  const std::string& placement = fields[0];
  while (pos <= placement.size()) {
    size_t end = placement.find('/', pos);
    if (end == std::string::npos) end = placement.size();
    ranks.push_back(placement.substr(pos, end - pos));
    pos = end + 1;
  }
  std::string out;
  for (size_t i = ranks.size(); i-- > 0;) {
    for (char c : ranks[i]) out += swap_case(c);
    if (i > 0) out += '/';
  }

  out += fields.size() > 1 && fields[1] == "w" ? " b" : " w";

  std::string castle = fields.size() > 2 ? fields[2] : "-";
  if (castle != "-") {
    std::string swapped;
    for (char c : std::string("KQkq")) {
      if (castle.find(swap_case(c)) != std::string::npos) swapped += c;
    }
    castle = swapped;
  }
  out += " " + castle;

  std::string ep = fields.size() > 3 ? fields[3] : "-";
  if (ep != "-" && ep.size() == 2) ep[1] = (char)('1' + '8' - ep[1]);
  out += " " + ep;

  for (size_t i = 4; i < fields.size(); i++) out += " " + fields[i];
  return out;
}

// A coordinate move seen from the other side of the board (e2e4 becomes e7e5).
inline std::string flip_move(const std::string& move) {
  std::string out = move;
  out[1] = (char)('1' + '8' - out[1]);
  out[3] = (char)('1' + '8' - out[3]);
  return out;
}

// Hand-computed terms on top of what material, piece-square sums and pawns contribute.
struct terms_t {
  int opening = 0;
  int endgame = 0;
  int mul_white = 16;
  int mul_black = 16;
};

// The score eval must give: the units' base values plus the given terms, blended by phase
// and scaled, from the side to move.
inline int expected_eval(const engine::board_t* board, const terms_t& t) {
  engine::material_info_t mat;
  engine::material_get_info(&mat, board);
  engine::pawn_info_t pawn;
  engine::pawn_comp_info(&pawn, board);
  int op = mat.opening + board->opening + pawn.opening + t.opening;
  int eg = mat.endgame + board->endgame + pawn.endgame + t.endgame;
  int v = (op * (256 - mat.phase) + eg * mat.phase) / 256;
  v = v > 0 ? v * t.mul_white / 16 : v * t.mul_black / 16;
  return board->turn == engine::WHITE ? v : -v;
}

}  // namespace eval_test
