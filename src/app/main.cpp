// The entry point: builds the platform's pieces, hands them to the run, and is the only place
// that catches a failure.
#include <new>

#include "app/failure_report.h"
#include "app/run.h"
#include "common/buffered_output.h"
#include "common/errors.h"
#include "platform/charset.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace {

int ReportFailure(ostrabel::BufferedOutput& console, const ostrabel::Failure& failure) {
  using namespace ostrabel;
  try {
    console.Write(FormatFailureReport(failure.Kind(), failure.Message(SystemText), ModuleName(),
                                      ImageOffset(failure.Where())));
    console.Flush();
  } catch (const Failure&) {
    // Standard output itself failed: the report has nowhere to go.
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrabel;
  PrepareProcess();
  StandardOutput standardOutput;
  BufferedOutput console(standardOutput, StandardOutput::IsTerminal());
  try {
    const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    const Environment environment{*files, console, ScreenPixelsPerInch()};
    const int status = Run(ProgramArguments(argc, argv), environment);
    console.Flush();
    return status;
  } catch (const Failure& failure) {
    return ReportFailure(console, failure);
  } catch (const std::bad_alloc&) {
    return ReportFailure(console, EOutOfMemory(RaiseSite()));
  }
}
