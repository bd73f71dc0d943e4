#pragma once

namespace ostrabel {

// The tool's codes for failed file and console operations follow the Windows numbering where a
// meaning has a counterpart, so the messages come out right: 2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 32 sharing violation, 109 broken pipe, 112 disk
// full. Any other system error keeps its own number.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kBrokenPipe = 109;
inline constexpr int kDiskFull = 112;

int ErrorCodeFromSystem(int systemError);

// Raises EInOutError for the calling thread's last system error.
[[noreturn]] void RaiseLastError(const void* where);

}  // namespace ostrabel
