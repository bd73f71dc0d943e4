// The entry point: builds the platform's pieces, hands them to the run, and is the only place
// that catches a failure.
#include <new>
#include <stdexcept>
#include <string_view>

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
    const auto shown = [&console](std::string_view name) { return console.Shown(name); };
    console.Write(FormatFailureReport(failure.Kind(), failure.Message(SystemText, shown),
                                      ModuleName(), ImageOffset(failure.Where())));
    console.Flush();
  } catch (const Failure&) {
    // Standard output itself failed: the report has nowhere to go.
  } catch (const std::exception&) {
    // No memory left even for the report.
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrabel;
  const bool outputOpen = PrepareProcess();
  StandardOutput standardOutput;
  // Without an output the first line fails at once, before any document is touched.
  BufferedOutput console(standardOutput, StandardOutput::IsTerminal(), StandardOutput::Charset(),
                         !outputOpen);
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
  } catch (const std::length_error&) {
    // A length no string or buffer can have (a page that claims 8 EiB) is memory the run cannot
    // get, as much as a failed allocation.
    return ReportFailure(console, EOutOfMemory(RaiseSite()));
  }
}
