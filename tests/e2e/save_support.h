// Pieces the save tests share: a run started in the background that can be paused between the
// read and the save of its document, and a second user to own what an attacker would own.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace ostrabel::test {

// The user an attacker would be: nobody.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Runs the binary in `folder`. With `atPause` set, the run waits before saving each document
// (the binary's test hook) and `atPause` runs there, once for each document; a run that never
// paused is a failure of the test. `prefix` is a command to run the binary under (setpriv,
// unshare); `arguments` go to the binary.
RunResult RunPaused(const std::string& folder, const std::function<void()>& atPause,
                    const std::vector<std::string>& prefix = {},
                    const std::vector<std::string>& arguments = {});

struct stat LinkStat(const std::string& path);

// Starts the binary in `folder` with its output (standard output and errors) going to
// `outputFile`, thrown away by default, and gives its process id.
pid_t StartQuietly(const std::string& folder, const std::vector<std::string>& arguments,
                   const std::string& outputFile = "/dev/null");
// Waits for the process; its exit status, or 128 plus the signal that ended it.
int WaitStatus(pid_t pid);

}  // namespace ostrabel::test
