#pragma once

namespace ostrabel {

// The whole program: banner, options, document loop, report; returns the exit status.
int Main(int argc, char** argv);

}  // namespace ostrabel
