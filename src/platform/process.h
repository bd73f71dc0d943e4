#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrabel {

// Makes write failures come back as errors instead of signals, and takes standard input, output
// and errors where the process was started without them, so that no file the run opens can
// become one of them (and have the tool's lines written into it). False where standard output
// was missing: it then fails at its first write.
bool PrepareProcess();

// The arguments after the program's name, as the platform hands them over.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The program file's name without its folder, as the system reports it.
std::string ModuleName();

// Offset of an address in the program from the start of its image in memory.
uint32_t ImageOffset(const void* address);

// Logical pixels per inch of the screen; without a screen, the standard 96.
int32_t ScreenPixelsPerInch();

}  // namespace ostrabel
