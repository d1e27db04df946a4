// Names between UTF-8 and Shift-JIS: one table of cases, which every
// platform's build runs, so each makes the same names.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "host/topten_host_test_support.h"
#include "testing/scratch.h"
#include "topten_host.h"

namespace {

std::string repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// The UTF-8 form of a code point, spelled out for the test.
std::string utf8(uint32_t code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | code_point >> 6);
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | code_point >> 12);
    text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code_point >> 18);
    text += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

const std::string kHana = "\x89\xD4";             // 花 in Shift-JIS
const std::string kHanako = "\x89\xD4\x8E\x71";   // 花子
const std::string kFullWidthHyphen = "\x81\x7C";  // －, U+FF0D, shown back as "-"
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct FromUtf8Case {
  std::string utf8;
  std::string shift_jis;  // the name made
  int changed;            // whether the player is shown anything else
};

TEST(ToptenHostNames, MakesTheSameNameOfTheSameTextOnEveryPlatform) {
  const FromUtf8Case cases[] = {
      {"Hanako", "Hanako", 0},
      // 0x5C and 0x7E read back as the backslash and the tilde, as on Windows.
      {"a\\b~c", "a\\b~c", 0},
      {"\xE8\x8A\xB1\xE5\xAD\x90", kHanako, 0},                         // 花子
      {"\xE3\x83\xA9\xE3\x83\xB3\xE3\x82\xAD\xE3\x83\xB3\xE3\x82\xB0",  // ランキング
       "\x83\x89\x83\x93\x83\x4C\x83\x93\x83\x4F", 0},
      {"\xCE\xA9\xD0\xB6", "\x83\xB6\x84\x77", 0},  // Ωж
      // Full-width and half-width forms keep their width.
      {"\xEF\xBC\xA1\xEF\xBC\x91\xEF\xBD\x9E\xEF\xBC\xBC", "\x82\x60\x82\x50\x81\x60\x81\x5F",
       0},                                          // Ａ１～＼
      {"\xEF\xBD\xB1\xEF\xBE\x9D", "\xB1\xDD", 0},  // ｱﾝ
      // The extensions of code page 932, in the bytes Windows chooses: NEC's
      // ① and Ⅰ, IBM's ⅰ, 髙 and 﨑, never NEC's copies of IBM's.
      {"\xE2\x91\xA0\xE2\x85\xA0\xE2\x85\xB0\xE9\xAB\x99\xEF\xA8\x91",
       "\x87\x40\x87\x54\xFA\x40\xFB\xFC\xFA\xB1", 0},
      // Latin-1 signs that Shift-JIS has: × ÷ ° ± § ¨ ´ ¶.
      {"\xC3\x97\xC3\xB7\xC2\xB0\xC2\xB1\xC2\xA7\xC2\xA8\xC2\xB4\xC2\xB6",
       "\x81\x7E\x81\x80\x81\x8B\x81\x7D\x81\x98\x81\x4E\x81\x4C\x81\xF7", 0},
      // Accented Latin letters as their base letters.
      {"Jos\xC3\xA9", "Jose", 1},
      {"Zo\xC3\xAB M\xC3\xBCller", "Zoe Muller", 1},
      {"\xC3\x80\xC3\x85\xC3\x87\xC3\x88\xC3\x8F\xC3\x91\xC3\x96\xC3\x98\xC3\x99\xC3\x9D",
       "AACEINOOUY", 1},  // ÀÅÇÈÏÑÖØÙÝ
      {"\xC3\xA0\xC3\xA2\xC3\xA7\xC3\xAA\xC3\xAE\xC3\xB1\xC3\xB5\xC3\xB8\xC3\xBB\xC3\xBF",
       "aaceinoouy", 1},  // àâçêîñõøûÿ
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA, Dvo\xC5\x99\xC3\xA1k, \xC4\x9E"
       "en\xC3\xA7, \xC5\x90z",
       "Lodz, Dvorak, Genc, Oz", 1},  // Łódź Dvořák Ğenç Őz
      {"\xC3\x86r\xC3\xB8 Stra\xC3\x9F\x65 \xC3\x9E\xC3\xB3r \xC5\x92uvre",
       "AEro Strasse Thor OEuvre", 1},  // Ærø Straße Þór Œuvre
      // A mark typed after its letter is dropped.
      {"Jose\xCC\x81", "Jose", 1},
      // Beyond Latin-1: Latin Extended-A and -B and Vietnamese.
      {"Nguy\xE1\xBB\x85n \xC4\x90\xE1\xBA\xB7ng", "Nguyen Dang", 1},            // Nguyễn Đặng
      {"\xC6\xA0\xC6\xAF \xC7\xBE \xC8\x98\xC8\x9A \xC7\x85", "OU O ST Dz", 1},  // ƠƯ Ǿ ȘȚ ǅ
      {"\xE1\xBA\xA0\xE1\xBB\xB9\xC9\x8F", "Ayy", 1},                            // Ạỹɏ
      // Controls are dropped, and white space inside a name is a space.
      {"A\x1B[2J", "A[2J", 1},
      {"A\x01\x7F\xC2\x90"
       "B",
       "AB", 1},                                         // C0, DEL, C1
      {"Ann\tLee\x0BJo\xC2\x85Mo", "Ann Lee Jo Mo", 1},  // tab, VT, NEL
      // Invisible characters are dropped; wide spaces are spaces.
      {"A\xE2\x80\x8B"
       "B\xE2\x80\x8D"
       "C\xE2\x81\xA0"
       "D",
       "ABCD", 1},                    // ZWSP, ZWJ, WJ
      {"Ann\xEF\xB8\x8F", "Ann", 1},  // VS16, an emoji presentation selector
      {"\xEF\xBB\xBF"
       "Ann",
       "Ann", 1},                                       // a BOM first
      {"Ann\xE2\x80\xA8Lee\xE2\x80\xA9", "AnnLee", 1},  // line and paragraph separators
      {"Ann\xF3\xA0\x84\x80", "Ann", 1},                // U+E0100, a variation selector
      {"Ann\xE2\x80\x83Lee\xC2\xA0Jo\xE2\x80\xAFMo", "Ann Lee Jo Mo", 1},  // em, no-break
      {"\xE2\x80\x83" + std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      // What JIS-based converters give Windows' characters, as Windows' own:
      // 〜 − ¥ ¢ £ ¬ — ‖.
      {"\xE3\x80\x9C\xE2\x88\x92\xC2\xA5\xC2\xA2\xC2\xA3\xC2\xAC\xE2\x80\x94\xE2\x80\x96",
       "\x81\x60\x81\x7C\x81\x8F\x81\x91\x81\x92\x81\xCA\x81\x5C\x81\x61", 1},
      // No look-alike: emoji, a character beyond JIS, Hangul, private use.
      {"Ann\xF0\x9F\x98\x80", "Ann?", 1},
      {"\xF0\xA0\xAE\xB7\xED\x95\x9C\xEE\x80\x80", "???", 1},  // 𠮷 한 U+E000
      {"\xF4\x8F\xBF\xBF", "?", 1},                            // U+10FFFF, the last code point
      // topten_clean_name's rules after the conversion. A hyphen is stored
      // full-width and shown back as typed; a full-width one typed is not.
      {"Jean-Luc", "Jean" + kFullWidthHyphen + "Luc", 0},
      {"Jean\xEF\xBC\x8DLuc", "Jean" + kFullWidthHyphen + "Luc", 1},  // typed full-width
      {"Jos\xC3\xA9\xE2\x80\x93Mar\xC3\xAD\x61", "Jose" + kFullWidthHyphen + "Maria",
       1},  // en dash
      {"a\r\nb", "a  b", 1},
      // White space before and after the name is dropped, inside it kept.
      {" Alice ", "Alice", 1},
      {"\t\xE3\x80\x80"
       "Alice \r\n",
       "Alice", 1},  // tab, U+3000, CR LF
      {"Ann Lee", "Ann Lee", 0},
      {"\xE8\x8A\xB1\xE3\x80\x80\xE5\xAD\x90", "\x89\xD4\x81\x40\x8E\x71", 0},  // 花　子
      {"\xE3\x80\x80\xE8\x8A\xB1\xE5\xAD\x90\xE3\x80\x80", kHanako, 1},         // 　花子　
      {"\xC2\xA0"
       "Ann\xC2\xA0",
       "Ann", 1},  // no-break spaces, folded to spaces
      // ＝@ ends in the bytes 81 40 without ending in an ideographic space.
      {"\xEF\xBC\x9D@", "\x81\x81@", 0},
      // Cut to TOPTEN_NAME_MAX bytes, never inside a character.
      {std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 0},
      {std::string(TOPTEN_NAME_MAX + 1, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      {std::string(TOPTEN_NAME_MAX - 1, 'n') + "\xE8\x8A\xB1",
       std::string(TOPTEN_NAME_MAX - 1, 'n'), 1},
      // Spaces typed first cost none of the name; a cut after a space drops it.
      {"   " + std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      {"\t\r\n" + std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      {"\n" + std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      {"\xE3\x80\x80" + std::string(TOPTEN_NAME_MAX, 'n'), std::string(TOPTEN_NAME_MAX, 'n'), 1},
      {std::string(TOPTEN_NAME_MAX - 1, 'n') + " x", std::string(TOPTEN_NAME_MAX - 1, 'n'), 1},
      {std::string(TOPTEN_NAME_MAX - 1, 'n') + "\tx", std::string(TOPTEN_NAME_MAX - 1, 'n'), 1},
      // ... after two-byte characters too.
      {"xxx" + repeat("\xE8\x8A\xB1", 115) + "\xE3\x80\x80y", "xxx" + repeat(kHana, 115), 1},
      // Half-width katakana: one byte each, three in UTF-8.
      {repeat("\xEF\xBD\xB1", TOPTEN_NAME_MAX), std::string(TOPTEN_NAME_MAX, '\xB1'), 0},
      {std::string(TOPTEN_NAME_MAX - 2, 'n') + "\xE3\x80\x80x",
       std::string(TOPTEN_NAME_MAX - 2, 'n'), 1},
      {"x" + repeat("\xE8\x8A\xB1", 117), "x" + repeat(kHana, 117), 0},  // exactly 235 bytes
      // ... of characters whose second byte could lead another: ぁ is 82 9F.
      {"x" + repeat("\xE3\x81\x81", 117), "x" + repeat("\x82\x9F", 117), 0},
      {"x" + repeat("\xE8\x8A\xB1", 200), "x" + repeat(kHana, 117), 1},
      {repeat("-", 300), repeat(kFullWidthHyphen, TOPTEN_NAME_MAX / 2), 1},
      {repeat("\xC3\xA9", 5000), std::string(TOPTEN_NAME_MAX, 'e'), 1},
  };
  for (const FromUtf8Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    char name[TOPTEN_NAME_MAX + 1];
    int changed = -1;
    ASSERT_EQ(topten_name_from_utf8(c.utf8.c_str(), name, sizeof name, &changed), TOPTEN_OK);
    EXPECT_EQ(std::string(name), c.shift_jis);
    EXPECT_EQ(changed, c.changed);
    // Changed means exactly that the name shown back is not what was typed.
    char shown[3 * TOPTEN_NAME_MAX + 1];
    ASSERT_EQ(topten_name_to_utf8(name, shown, sizeof shown), TOPTEN_OK);
    EXPECT_EQ(std::string(shown) != c.utf8, c.changed == 1) << shown;
    // Whatever it makes is a name topten_clean_name leaves as it is.
    char clean[TOPTEN_NAME_MAX + 1];
    ASSERT_EQ(topten_clean_name(name, clean, sizeof clean), TOPTEN_OK);
    EXPECT_STREQ(clean, name);
  }
}

TEST(ToptenHostNames, RefusesTextThatIsNotUtf8OrLeavesNoName) {
  const std::string refused[] = {
      "Jos\xE9",               // é in code page 1252
      "\x80",                  // a continuation byte alone
      "\xC0\xAF",              // "/" in two bytes
      "\xE0\x80\xAF",          // "/" in three bytes
      "\xED\xA0\x80",          // a surrogate
      "\xF4\x90\x80\x80",      // beyond U+10FFFF
      "\xF8\x88\x80\x80\x80",  // five bytes
      "\x80\x90\x80\x80",      // a continuation byte leading four
      "\xF8\x90\x80\x80",      // no lead byte of four
      "Hana\xE8\x8A",          // cut short at the end
      "\xE8\x8A"
      "A",  // cut short before another character
      // Refused even where the name would be cut before it.
      std::string(3 * TOPTEN_NAME_MAX, 'n') + "\xFF",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(testing::PrintToString(text));
    char name[8] = "unset";
    int changed = -1;
    EXPECT_EQ(topten_name_from_utf8(text.c_str(), name, sizeof name, &changed), TOPTEN_ERROR_NAME);
    EXPECT_STREQ(name, "unset");
    EXPECT_EQ(changed, -1);
  }
  // Valid UTF-8 of which nothing is left: nothing, a lone mark, a soft hyphen,
  // white space alone.
  for (const char* text :
       {"", "\xCC\x81", "\xC2\xAD", " ", "\t", "\xE3\x80\x80", " \r\n ", "\xC2\xA0", "\x1B",
        "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xE2\x80\x83\xE2\x80\xA8"}) {
    char name[8] = "unset";
    int changed = -1;
    EXPECT_EQ(topten_name_from_utf8(text, name, sizeof name, &changed), TOPTEN_ERROR_NAME) << text;
    EXPECT_STREQ(name, "unset");
    EXPECT_EQ(changed, -1);
  }
}

TEST(ToptenHostNames, FromUtf8WritesOnlyIntoRoomEnoughAndTakesNoNullText) {
  // "Zoë" becomes "Zoe": four bytes with the NUL fit exactly, three do not.
  char exact[6];
  memset(exact, 'z', sizeof exact);
  int changed = -1;
  EXPECT_EQ(topten_name_from_utf8("Zo\xC3\xAB", exact, 3, &changed), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(std::string(exact, sizeof exact), "zzzzzz");
  EXPECT_EQ(changed, -1);
  EXPECT_EQ(topten_name_from_utf8("Zo\xC3\xAB", exact, 4, &changed), TOPTEN_OK);
  EXPECT_EQ(std::string(exact, sizeof exact), std::string("Zoe\0zz", 6));
  EXPECT_EQ(changed, 1);
  // A name needs no more room than its Shift-JIS bytes: 花子 is six bytes of
  // UTF-8 and four of Shift-JIS.
  char hanako[5];
  EXPECT_EQ(topten_name_from_utf8("\xE8\x8A\xB1\xE5\xAD\x90", hanako, sizeof hanako, &changed),
            TOPTEN_OK);
  EXPECT_EQ(std::string(hanako), kHanako);
  EXPECT_EQ(changed, 0);
  // Whether it changed need not be asked.
  EXPECT_EQ(topten_name_from_utf8("Jos\xC3\xA9", exact, sizeof exact, nullptr), TOPTEN_OK);
  EXPECT_STREQ(exact, "Jose");

  EXPECT_EQ(topten_name_from_utf8(nullptr, exact, sizeof exact, &changed), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_name_from_utf8("Ann", nullptr, sizeof exact, &changed), TOPTEN_ERROR_ARGUMENT);
  // No room at all is a wrong argument, whatever the text.
  EXPECT_EQ(topten_name_from_utf8("\xFF", exact, 0, &changed), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_name_from_utf8("", exact, 0, &changed), TOPTEN_ERROR_ARGUMENT);
}

TEST(ToptenHostNames, ShowsAnyBytesAsUtf8WithU_FFFDForWhatIsNotShiftJis) {
  struct Case {
    std::string shift_jis;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"Ann \\~", "Ann \\~"},
      // The full-width hyphen topten_clean_name makes of "-" reads as "-".
      {"Jean" + kFullWidthHyphen + "Luc", "Jean-Luc"},
      {kHanako, "\xE8\x8A\xB1\xE5\xAD\x90"},
      {"\xB1\xDD", "\xEF\xBD\xB1\xEF\xBE\x9D"},          // ｱﾝ
      {"\x87\x40\xFA\x40", "\xE2\x91\xA0\xE2\x85\xB0"},  // ① ⅰ
      {"\xED\x40", "\xE7\xBA\x8A"},                      // NEC's copy of 纊
      // A lead byte at the end, or before a byte that cannot follow it: that
      // byte is read again on its own.
      {"A\x81", "A" + kReplacement},
      {"\x81 A", kReplacement + " A"},
      {"\x89\x7F", kReplacement + "\x7F"},
      // Bytes that are no character, alone or as a pair.
      {"\x80\xA0\xFD\xFE\xFF", repeat(kReplacement, 5)},
      {"\x85\x40"
       "A",
       kReplacement + "A"},        // an empty row
      {"\xF0\x40", kReplacement},  // user-defined
      // A name cut inside a character, as an older writer may have left it.
      {"Ann" + kHana.substr(0, 1), "Ann" + kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.shift_jis));
    char shown[64];
    ASSERT_EQ(topten_name_to_utf8(c.shift_jis.c_str(), shown, sizeof shown), TOPTEN_OK);
    EXPECT_EQ(std::string(shown), c.utf8);
  }
  // 花 and the NUL take four bytes: three leave the buffer alone.
  char exact[6];
  memset(exact, 'z', sizeof exact);
  EXPECT_EQ(topten_name_to_utf8(kHana.c_str(), exact, 3), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(std::string(exact, sizeof exact), "zzzzzz");
  EXPECT_EQ(topten_name_to_utf8(kHana.c_str(), exact, 4), TOPTEN_OK);
  EXPECT_EQ(std::string(exact, sizeof exact), "\xE8\x8A\xB1" + std::string("\0zz", 3));
  EXPECT_EQ(topten_name_to_utf8("", exact, 0), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_name_to_utf8(nullptr, exact, sizeof exact), TOPTEN_ERROR_ARGUMENT);
  EXPECT_EQ(topten_name_to_utf8("Ann", nullptr, sizeof exact), TOPTEN_ERROR_ARGUMENT);
}

TEST(ToptenHostNames, ANameFromUtf8IsEnteredAndShownBack) {
  ScratchFolder folder;
  const std::string path = folder / "ranking.txt";
  char name[TOPTEN_NAME_MAX + 1];
  int changed = -1;
  // Zoë-花子😀
  ASSERT_EQ(topten_name_from_utf8("Zo\xC3\xAB-\xE8\x8A\xB1\xE5\xAD\x90\xF0\x9F\x98\x80", name,
                                  sizeof name, &changed),
            TOPTEN_OK);
  EXPECT_EQ(changed, 1);
  int place = -1;
  ASSERT_EQ(topten_enter(topten_program().c_str(), path.c_str(), name, 78400, &place), TOPTEN_OK);
  EXPECT_EQ(place, 1);
  topten_entry entries[TOPTEN_RANKING_SLOTS];
  ASSERT_EQ(topten_read(path.c_str(), entries), TOPTEN_OK);
  EXPECT_EQ(entries[0].score, 78400);
  char shown[3 * TOPTEN_NAME_SIZE];
  ASSERT_EQ(topten_name_to_utf8(entries[0].name, shown, sizeof shown), TOPTEN_OK);
  EXPECT_STREQ(shown, "Zoe-\xE8\x8A\xB1\xE5\xAD\x90?");  // Zoe-花子?
}

// Every character of the Basic Multilingual Plane and some beyond through
// topten_name_from_utf8, and every one- and two-byte sequence through
// topten_name_to_utf8, one line each.
std::string conversion_table() {
  std::string table;
  char line[128];
  for (uint32_t code_point = 1; code_point < 0x110000; ++code_point) {
    if (code_point > 0xFFFF && code_point % 0x1000 != 0x600) continue;
    char name[8] = "";
    int changed = -1;
    const topten_status status =
        topten_name_from_utf8(utf8(code_point).c_str(), name, sizeof name, &changed);
    snprintf(line, sizeof line, "U+%04X %d", static_cast<unsigned>(code_point), status);
    table += line;
    if (status == TOPTEN_OK) {
      table += " ";
      for (const char* p = name; *p; ++p) {
        snprintf(line, sizeof line, "%02X", static_cast<unsigned char>(*p));
        table += line;
      }
      table += changed ? " changed" : "";
    }
    table += "\n";
  }
  for (unsigned first = 1; first < 0x100; ++first) {
    const bool lead = (first >= 0x81 && first <= 0x9F) || first >= 0xE0;
    for (unsigned second = 0; second < (lead ? 0x100u : 1u); ++second) {
      const char bytes[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      char shown[16] = "";
      const topten_status status = topten_name_to_utf8(bytes, shown, sizeof shown);
      snprintf(line, sizeof line, "S %02X%02X %d ", first, second, status);
      table += line;
      for (const char* p = shown; *p; ++p) {
        snprintf(line, sizeof line, "%02X", static_cast<unsigned char>(*p));
        table += line;
      }
      table += "\n";
    }
  }
  return table;
}

uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 0x100000001B3u;
  return hash;
}

// The whole conversion, both ways, is the same on every platform: the digest
// of its table is the one both builds give. Where a change to the folding
// is meant, check that every platform's build gives the new digest; where
// one differs, the table it writes shows where (diff one platform's file
// against another's).
TEST(ToptenHostNames, ConvertsEveryCharacterAlikeOnEveryPlatform) {
  const std::string table = conversion_table();
  const uint64_t digest = fnv1a(table);
  const uint64_t expected = 0x8A3224C32E9C512Bu;
  if (digest != expected) {
    const std::string written = "shift-jis-conversion-table.txt";
    FILE* file = fopen(written.c_str(), "wb");
    if (file) {
      fwrite(table.data(), 1, table.size(), file);
      fclose(file);
    }
    ADD_FAILURE() << "digest " << std::hex << digest << ", expected " << expected
                  << "; the table is in " << written;
  }
}

}  // namespace
