// The failure report's location on Linux: an offset from the program image's start that falls
// inside the program's code, read here from the binary's own ELF program headers.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

struct Range {
  uint64_t start, end;
};

// The executable loadable segments (PT_LOAD with PF_X) of a 64-bit ELF file, by address.
std::vector<Range> ExecutableSegments(const std::string& elf) {
  std::vector<Range> segments;
  Elf64_Ehdr header;
  if (elf.size() < sizeof header || elf.compare(0, SELFMAG, ELFMAG) != 0 ||
      elf[EI_CLASS] != ELFCLASS64) {
    return segments;
  }
  std::memcpy(&header, elf.data(), sizeof header);
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program;
    const size_t at = header.e_phoff + i * header.e_phentsize;
    if (at + sizeof program > elf.size()) break;
    std::memcpy(&program, elf.data() + at, sizeof program);
    if (program.p_type == PT_LOAD && (program.p_flags & PF_X) != 0) {
      segments.push_back({program.p_vaddr, program.p_vaddr + program.p_memsz});
    }
  }
  return segments;
}

TEST(FailureLocation, IsAnOffsetInsideTheProgramsCode) {
  OSTRABEL_LINUX_BINARY_ONLY("an ELF program");
  TempDir dir;
  WriteFileBytes(dir / "ro.htm", "<img src=x.gif>");
  ASSERT_EQ(chmod((dir / "ro.htm").c_str(), 0444), 0);
  RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 1);
  const std::string marker = " in Modul " + ModuleFileName() + " bei ";
  const size_t at = result.output.find(marker);
  ASSERT_NE(at, std::string::npos) << result.output;
  const std::string digits = result.output.substr(at + marker.size(), 8);
  ASSERT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
  const uint64_t location = std::stoull(digits, nullptr, 16);

  const std::vector<Range> code = ExecutableSegments(ReadFileBytes(BinaryPath()));
  ASSERT_FALSE(code.empty()) << "no executable segment in " << BinaryPath();
  bool inside = false;
  for (const Range& range : code)
    inside = inside || (location >= range.start && location < range.end);
  EXPECT_TRUE(inside) << "location " << digits << " is outside the program's code";
}

}  // namespace
}  // namespace ostrabel::test
