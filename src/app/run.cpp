#include "app/run.h"

#include "app/help.h"
#include "app/read_options.h"
#include "common/report.h"
#include "common/wildcard.h"
#include "document/line_store.h"
#include "document/retag.h"
#include "imaging/probe.h"

namespace ostrabel {

namespace {

class DocumentLoop {
 public:
  DocumentLoop(const Options& options, const Environment& environment)
      : options_(options),
        environment_(environment),
        report_(environment.Console),
        measure_(environment.Files, report_, environment.ScreenPixelsPerInch),
        context_{options.RetagAll, options.AltFromName, measure_} {}

  // The documents of the current folder that match the pattern, in the order the folder gives
  // them; with subfolders, then each subfolder in the same order, depth first. `shownFolder` is
  // the current folder's path from the starting one, for the name lines.
  void Folder(const std::string& pattern, const std::string& shownFolder) {
    FileSystem& files = environment_.Files;
    // The whole list is taken before the first document is touched: saving adds and renames
    // entries of this folder.
    const std::vector<FolderEntry> entries = files.ListFolder();
    for (const FolderEntry& entry : entries) {
      // Under /s a folder is walked, not taken as a document.
      if (options_.WithSubfolders && entry.IsFolder) continue;
      if (MatchesMask(entry.Name, pattern) ||
          (!entry.ShortName.empty() && MatchesMask(entry.ShortName, pattern))) {
        Document(entry.Name, shownFolder + entry.Name);
      }
    }
    if (!options_.WithSubfolders) return;
    for (const FolderEntry& entry : entries) {
      // Hidden folders (.git, .cache; "." and ".." too) are not entered.
      if (!entry.IsFolder || entry.Name.starts_with('.')) continue;
      if (!files.EnterSubfolder(entry.Name)) continue;
      Folder(pattern, shownFolder + entry.Name + "/");
      files.LeaveSubfolder();
    }
  }

 private:
  void Document(const std::string& name, const std::string& shownName) {
    measure_.NewDocument();
    report_.DocumentName(shownName);
    const std::unique_ptr<DocumentFile> file = environment_.Files.OpenDocument(name);
    LoadDocument(*file, document_);
    const ByteTotal pictureBytes = RetagDocument(document_, context_);
    if (options_.ShowOnly) {
      ForEachChange(document_, [this](std::string_view before, std::string_view after) {
        report_.TagChange(before, after);
      });
      // Refused as a write would be, so the look tells what the run will meet.
      file->KeepUnchanged();
    } else {
      SaveDocument(*file, document_);
    }
    report_.DocumentTotal(pictureBytes);
  }

  const Options& options_;
  const Environment& environment_;
  Report report_;
  // One for the whole run: a picture that many documents name is measured once while it stays
  // the same file.
  ProbingMeasure measure_;
  const RetagContext context_;
  // Kept from document to document, so its buffers are reused.
  struct Document document_;
};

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
  // The mask's folder becomes the current one first, so the pictures that documents name
  // relative to themselves are found; a folder that cannot be entered gives no documents.
  const MaskParts mask = environment.Files.SplitMask(options.FileMask);
  if (!mask.Folder.empty() && !environment.Files.EnterFolder(mask.Folder)) return 0;
  DocumentLoop(options, environment).Folder(mask.Pattern, "");
  return 0;
}

}  // namespace ostrabel
