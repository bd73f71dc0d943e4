#include "app/run.h"

#include "app/help.h"
#include "app/read_options.h"
#include "common/text.h"
#include "common/wildcard.h"
#include "document/line_store.h"
#include "document/retag.h"
#include "imaging/probe.h"

namespace ostrabel {

namespace {

// The names of the mask's folder that match its name pattern, in the order the folder gives
// them. The mask's folder becomes the current one first, so the pictures that documents name
// relative to themselves are found; a folder that cannot be entered gives no names.
std::vector<std::string> FindDocuments(FileSystem& files, const std::string& mask) {
  const MaskParts path = files.SplitMask(mask);
  if (!path.Folder.empty() && !files.EnterFolder(path.Folder)) return {};
  std::vector<std::string> names;
  for (FolderEntry& entry : files.ListFolder()) {
    if (MatchesMask(entry.Name, path.Pattern) ||
        (!entry.ShortName.empty() && MatchesMask(entry.ShortName, path.Pattern))) {
      names.push_back(std::move(entry.Name));
    }
  }
  return names;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, const Environment& environment) {
  Output& console = environment.Console;
  console.Line(BannerLine());
  console.Line("");
  Options options;
  if (ReadOptions(arguments, options) == Action::kShowHelp) {
    ShowHelp(console);
    return 0;
  }

  Document document;
  for (const std::string& name : FindDocuments(environment.Files, options.FileMask)) {
    document.ImageBytes = 0;
    console.NameLine(" " + name);
    const std::unique_ptr<DocumentFile> file = environment.Files.OpenDocument(name);
    LoadDocument(*file, document);
    // A new one per document: pictures are remembered for this document only.
    ProbingMeasure measure(environment.Files, console, environment.ScreenPixelsPerInch);
    RetagDocument(document, options, measure);
    SaveDocument(*file, document);
    console.Line("  ===================");
    console.Write("  ");
    console.Write(KbFigure(document.ImageBytes));
    console.Write(" kB\r\n");
    console.Line("");
  }
  return 0;
}

}  // namespace ostrabel
