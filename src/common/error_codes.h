// The codes of failed file and console operations. They follow the Windows numbering wherever a
// meaning has a counterpart there, since the code picks the failure report's message.
#pragma once

namespace ostrabel {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
// The tool's own code for a block read that met the end of the file.
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskFullOnWrite = 101;
inline constexpr int kInvalidNumericInput = 106;
inline constexpr int kBrokenPipe = 109;
inline constexpr int kDiskFull = 112;
// Set in codes that stand for a system error without a Windows counterpart: Windows keeps this
// bit for applications, so such a code never means anything else.
inline constexpr int kApplicationErrorBit = 0x20000000;

}  // namespace ostrabel
