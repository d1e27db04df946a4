// A command line holding half of a surrogate pair names no file: the run
// touches nothing, not even a file whose name has U+FFFD in that place, which
// a conversion that replaced the half would reach.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testing/process-win32.h"
#include "testing/ranking_lines.h"
#include "testing/scratch.h"

namespace {

std::wstring command_line_for(const std::wstring& path) {
  return L"\"" + wide_from_ansi(program_beside_this_one("topten")) + L"\" " TOPTEN_KEYWORD L" " +
         path;
}

TEST(ToptenUnicodePaths, ALoneSurrogateTouchesNoFileNamedWithTheReplacementCharacter) {
  struct Case {
    const char* what;
    std::wstring path;   // relative to the scratch folder
    std::wstring decoy;  // the same with U+FFFD for each half
  };
  const Case cases[] = {
      {"a high half at the end", L"ex.txt\xd83c", L"ex.txt\xfffd"},
      {"a high half before a dot", L"ex\xd83c.txt", L"ex\xfffd.txt"},
      {"a low half", L"ex\xdfc6.txt", L"ex\xfffd.txt"},
      {"the halves in the wrong order", L"ex\xdfc6\xd83c.txt", L"ex\xfffd\xfffd.txt"},
      {"a high half in a folder's name", L"d\xd83c\\ex.txt", L"d\xfffd\\ex.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::wstring base = wide_from_ansi(scratch.path());
    const size_t separator = c.decoy.rfind(L'\\');
    if (separator != std::wstring::npos)
      make_wide_folders(base + L"\\" + c.decoy.substr(0, separator));
    write_wide_bytes(base + L"\\" + c.decoy, kZedRequest);
    const std::wstring decoy_folder =
        separator == std::wstring::npos ? base : base + L"\\" + c.decoy.substr(0, separator);
    const std::vector<std::wstring> before = wide_entries(base);
    const std::vector<std::wstring> before_in_folder = wide_entries(decoy_folder);
    for (const std::wstring& path : {base + L"\\" + c.path, c.path}) {
      ProcessOutcome outcome = run_topten_wide_command_line(command_line_for(path), base);
      ASSERT_TRUE(outcome.started) << outcome.output;
      EXPECT_EQ(read_wide_bytes(base + L"\\" + c.decoy), kZedRequest);
      EXPECT_EQ(read_wide_bytes(base + L"\\" + c.decoy + L".sys"), "<missing>");
      EXPECT_EQ(wide_entries(base), before);
      EXPECT_EQ(wide_entries(decoy_folder), before_in_folder);
    }
  }
}

// The other side: a whole pair names its file, which is entered.
TEST(ToptenUnicodePaths, AWholeSurrogatePairNamesItsFile) {
  ScratchFolder scratch;
  const std::wstring base = wide_from_ansi(scratch.path());
  const std::wstring path = base + L"\\ex\xd83c\xdfc6.txt";
  write_wide_bytes(path, kZedRequest);
  write_wide_bytes(base + L"\\ex\xfffd.txt", kZedRequest);
  ProcessOutcome outcome = run_topten_wide_command_line(command_line_for(path), base);
  ASSERT_TRUE(outcome.started) << outcome.output;
  EXPECT_EQ(read_wide_bytes(path), zed_entered());
  EXPECT_EQ(read_wide_bytes(path + L".sys"), "2");
  EXPECT_EQ(read_wide_bytes(base + L"\\ex\xfffd.txt"), kZedRequest);
}

}  // namespace
