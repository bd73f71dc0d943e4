#include "app/run.h"

#include <new>

#include "app/failure_report.h"
#include "app/help.h"
#include "app/options.h"
#include "common/errors.h"
#include "common/text.h"
#include "document/line_store.h"
#include "document/retag.h"
#include "imaging/probe.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/process.h"

namespace ostrabel {

int Run(const std::vector<std::string>& arguments, RunState& state, Output& console) {
  console.Line(kBannerLine);
  console.Line("");
  state = RunState{};
  state.ScreenPixelsPerInch = ScreenPixelsPerInch();
  if (ReadOptions(arguments, state) == Action::kShowHelp) {
    ShowHelp(console);
    return 0;
  }

  for (const std::string& name : SearchDocuments(state.FileMask)) {
    state.ImageBytes = 0;
    console.Line(" " + name);
    LoadDocument(name, state);
    // A new one per document: pictures are remembered for this document only.
    ProbingMeasure measure(console, state.ScreenPixelsPerInch);
    RetagDocument(state, measure);
    SaveDocument(name, state);
    console.Line("  ===================");
    console.Write("  ");
    console.Write(KbFigure(state.ImageBytes));
    console.Write(" kB\r\n");
    console.Line("");
  }
  return 0;
}

namespace {

int ReportFailure(Console& console, const std::string& kind, const std::string& message,
                  const void* where) {
  try {
    console.Write(FormatFailureReport(kind, message, ModuleName(), ImageOffset(where)));
    console.Flush();
  } catch (const Failure&) {
    // Standard output itself failed: the report has nowhere to go.
  }
  return 1;
}

}  // namespace

int Main(int argc, char** argv) {
  PrepareProcess();
  Console console;
  RunState state;
  try {
    int status = Run(ProgramArguments(argc, argv), state, console);
    console.Flush();
    return status;
  } catch (const Failure& failure) {
    return ReportFailure(console, failure.Kind(), failure.Message(), failure.Where());
  } catch (const std::bad_alloc&) {
    const EOutOfMemory failure(RaiseSite());
    return ReportFailure(console, failure.Kind(), failure.Message(), failure.Where());
  }
}

}  // namespace ostrabel
