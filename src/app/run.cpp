#include "app/run.h"

#include "app/help.h"
#include "app/read_options.h"
#include "app/walk.h"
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
  // them; with subfolders, then each subfolder in the same order, depth first (app/walk).
  void Documents(const std::string& pattern) {
    WalkFolders(environment_.Files, options_.WithSubfolders,
                [&](const FolderEntry& entry, const std::string& shownFolder) {
                  if (MatchesMask(entry.Name, pattern) ||
                      (!entry.ShortName.empty() && MatchesMask(entry.ShortName, pattern))) {
                    Document(entry.Name, shownFolder + entry.Name);
                  }
                });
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
  // A look changes nothing anyone can see.
  if (options.ShowOnly) environment.Files.LookOnly();
  DocumentLoop(options, environment).Documents(mask.Pattern);
  return 0;
}

}  // namespace ostrabel
