// The system's error numbers as the tool's codes: no errno may come out as a code the failure
// report reads as another meaning.
#include "platform/system_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>

#include "common/errors.h"

namespace ostrabel {
namespace {

TEST(SystemErrors, EachErrorHasItsWindowsCounterpart) {
  const struct {
    int systemError;
    int code;
    const char* message;
  } cases[] = {
      {ENOENT, 2, "Datei nicht gefunden"},
      {ELOOP, 3, "Ungültiger Dateiname"},
      {EMFILE, 4, "Zu viele geöffnete Dateien"},
      {EACCES, 5, "Dateizugriff verweigert"},
      {EROFS, 5, "Dateizugriff verweigert"},
      {EWOULDBLOCK, 32, "E/A-Fehler 32"},
      {EPIPE, 109, "E/A-Fehler 109"},
      {ENOSPC, 112, "E/A-Fehler 112"},
      {EIO, 1117, "E/A-Fehler 1117"},
      {EEXIST, 80, "E/A-Fehler 80"},
      {ENOMEM, 8, "E/A-Fehler 8"},
      {ESTALE, 64, "E/A-Fehler 64"},
      {ENETDOWN, 59, "E/A-Fehler 59"},
      // Errno numbers that are codes of other meanings, with no counterpart of their own.
      {ESRCH, 0x20000003, "E/A-Fehler 536870915"},
      {EISCONN, 0x2000006A, "E/A-Fehler 536871018"},
      {ETOOMANYREFS, 0x2000006D, "E/A-Fehler 536871021"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorCodeFromSystem(c.systemError), c.code) << c.systemError;
    EXPECT_EQ(EInOutError(ErrorCodeFromSystem(c.systemError), nullptr).Message(), c.message)
        << c.systemError;
  }
}

TEST(SystemErrors, OnlyErrorsOfTheSameMeaningGiveACodeTheReportBindsToOne) {
  // The codes with a meaning of their own, and every errno that may stand for it.
  const std::map<int, std::set<int>> meanings = {
      {2, {ENOENT}},
      {3, {ENOTDIR, ENAMETOOLONG, ELOOP}},
      {4, {EMFILE, ENFILE}},
      {5, {EACCES, EPERM, EISDIR, EROFS, ETXTBSY}},
      {32, {EWOULDBLOCK}},
      {100, {}},
      {101, {}},
      {106, {}},
      {109, {EPIPE}},
      {112, {ENOSPC, EDQUOT, EFBIG}},
  };
  std::map<int, std::set<int>> found;
  for (int systemError = 1; systemError < 4096; ++systemError) {
    const int code = ErrorCodeFromSystem(systemError);
    EXPECT_NE(code, 0) << systemError;
    if (meanings.count(code) != 0) found[code].insert(systemError);
  }
  for (const auto& [code, errors] : meanings) {
    EXPECT_EQ(found[code], errors) << "code " << code;
  }
}

}  // namespace
}  // namespace ostrabel
