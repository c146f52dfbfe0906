#include "inv/splitter.h"

#include "inv/drop_rules.h"
#include "rt/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference: the per-character walk the action describes, one column per comma count.
std::vector<std::string> walk(std::string_view line) {
  std::vector<std::string> cols(7);
  int coma = 0;
  for (char c : line) {
    if (c == ',') ++coma;
    for (int k = 0; k < 7; ++k)
      if (coma == k && c != ',') cols[static_cast<std::size_t>(k)] += c;
  }
  return cols;
}

std::string pad240(std::string s) { return s.append(240 - s.size(), ' '); }

void expectSameAsWalk(const std::string& line) {
  inv::Columns got = inv::splitColumns(line);
  std::vector<std::string> want = walk(line);
  for (std::size_t k = 0; k < 7; ++k)
    EXPECT_EQ(got.col[k], want[k]) << "column " << k << " of [" << line << "]";
  EXPECT_EQ(got.commas, std::count(line.begin(), line.end(), ','));
}

TEST(Splitter, MatchesTheCharacterWalk) {
  for (const char* line :
       {"A1,Tornillo,PZA,10,2.5,3,R1", "A1,Tornillo,PZA", "no commas at all", "a,b,c,d,e,f,g,h,i,j",
        ",,,,,,,", ",lead", "trail,", "", ",", "x,  spaced  ,\"quoted\",N/A,,,loc"}) {
    expectSameAsWalk(pad240(line));
    expectSameAsWalk(line);
  }
}

// Lines of every length, unpadded, of commas and of the bytes a word-wide search could take for
// one: a comma with its top bit set, its neighbours, NUL, 0xFF.
TEST(Splitter, FindsEveryCommaAndNothingElseInAnyByte) {
  const char bytes[] = {',', 'a', '\xAC', '-', '+', '\0', '\xFF', ' '};
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string line(rng() % 40, ' ');
    for (char& c : line) c = bytes[rng() % sizeof bytes];
    expectSameAsWalk(line);
  }
}

TEST(Splitter, PaddingGoesToTheLastColumnReached) {
  const std::string line = pad240("A1,Tornillo,PZA");
  inv::Columns c = inv::splitColumns(line);
  EXPECT_EQ(c.col[0], "A1");
  EXPECT_EQ(c.col[1], "Tornillo");
  EXPECT_EQ(c.col[2].substr(0, 5), "PZA  ");
  EXPECT_EQ(c.col[2].size(), 240u - 12u);  // "PZA" and every blank after it
  EXPECT_TRUE(c.col[3].empty());
  EXPECT_EQ(c.commas, 2);
}

TEST(Splitter, DropsEverythingAfterTheSeventhComma) {
  const std::string line = pad240("a,b,c,d,e,f,g,h,i");
  inv::Columns c = inv::splitColumns(line);
  EXPECT_EQ(c.col[6], "g");
  EXPECT_EQ(c.commas, 8);
  EXPECT_EQ(c.extra.substr(0, 4), "h,i ");
  EXPECT_EQ(c.extra.size(), 240u - 14u);
  EXPECT_TRUE(inv::splitColumns(pad240("a,b,c,d,e,f,g")).extra.empty());
}

// The two drop rules against their formulas, on the 40-character field and on shorter texts.
TEST(DropRules, AsTheirFormulasSayThem) {
  for (std::string code : {"CODIGO", "codigo-77", "CoDiGoS",
                           "C\xF3"
                           "DIGO",
                           "CODIG", " CODIGO", "", "A1", "CODIGO\x01"}) {
    for (bool padded : {false, true}) {
      std::string c = code;
      if (padded) c.resize(40, ' ');
      EXPECT_EQ(inv::isHeadingRow(c), rt::textEq(rt::UPPER(rt::SUBSTR(c, 1, 6)), "CODIGO")) << c;
      EXPECT_EQ(inv::isBlankRow(c), rt::textEq(c, rt::SPACE(40))) << c;
    }
  }
  EXPECT_TRUE(inv::isBlankRow(std::string(40, ' ')));
  EXPECT_TRUE(inv::isHeadingRow("codigo"));
}

}  // namespace
