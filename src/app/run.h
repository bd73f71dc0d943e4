#pragma once

#include <string>
#include <vector>

#include "common/output.h"
#include "common/run_state.h"

namespace ostrabel {

// Banner, options, and the document loop over the entries that match the mask. Failures are
// raised, not caught. Returns the exit status of a normal end.
int Run(const std::vector<std::string>& arguments, RunState& state, Output& console);

// The whole program: Run, then the failure report for anything it raised; returns the status.
int Main(int argc, char** argv);

}  // namespace ostrabel
