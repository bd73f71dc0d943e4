#include "app/run.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/help.h"
#include "app/read_options.h"
#include "app/walk.h"
#include "common/report.h"
#include "common/text.h"
#include "common/wildcard.h"
#include "document/line_store.h"
#include "document/retag.h"
#include "imaging/probe.h"

namespace ostrabel {

namespace {

// A mask without wildcards names one document; many of them (from a shell's expansion or
// xargs) are found through an index rather than by matching every entry against each.
bool IsPlainName(std::string_view pattern) {
  return FindAnyOf(pattern, "*?") == std::string_view::npos;
}

struct IdentityHash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& key) const {
    return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
  }
};

class DocumentLoop {
 public:
  DocumentLoop(const Options& options, const Environment& environment)
      : options_(options),
        environment_(environment),
        report_(environment.Console),
        measure_(environment.Files, report_, environment.ScreenPixelsPerInch),
        context_{options.RetagAll, options.AltFromName, measure_} {}

  // Each mask in turn, in its own folder (named relative to the starting one). Masks that
  // follow one another in the same folder share one listing of it.
  void Masks(const std::vector<std::string>& masks) {
    FileSystem& files = environment_.Files;
    onceEach_ = masks.size() > 1;
    std::string current;  // the folder current now, as the masks name it
    for (size_t first = 0; first < masks.size();) {
      const MaskParts parts = files.SplitMask(masks[first]);
      std::vector<std::string> patterns{parts.Pattern};
      size_t next = first + 1;
      // Under subfolders each mask takes the whole tree before the next begins.
      while (!options_.WithSubfolders && next < masks.size()) {
        MaskParts following = files.SplitMask(masks[next]);
        if (following.Folder != parts.Folder) break;
        patterns.push_back(std::move(following.Pattern));
        ++next;
      }
      first = next;
      if (parts.Folder != current) {
        if (!current.empty()) files.ReturnToStart();
        current = parts.Folder;
        // A folder that cannot be entered gives no documents, as for one mask.
        if (!current.empty() && !files.EnterFolder(current)) {
          files.ReturnToStart();
          current.clear();
          continue;
        }
      }
      if (options_.WithSubfolders) {
        Walked(patterns.front());
      } else {
        Listed(patterns);
      }
    }
  }

  // Whether a document would have changed (/n), or did.
  bool AnyChanged() const { return anyChanged_; }

 private:
  // The documents of the current folder and, depth first, of every subfolder (app/walk).
  void Walked(const std::string& pattern) {
    // The walk offers each folder's entries in one stretch, so a new shown path is a new folder.
    std::optional<std::string> lastFolder;
    WalkFolders(environment_.Files, true,
                [&](const FolderEntry& entry, const std::string& shownFolder) {
                  if (!lastFolder || *lastFolder != shownFolder) {
                    measure_.NewFolder();
                    lastFolder = shownFolder;
                  }
                  if (Matches(entry, pattern)) Document(entry.Name, shownFolder + entry.Name);
                });
  }

  // The documents of the current folder, for each pattern in turn, in the order the folder
  // gives them. Every entry is offered: a folder that matches is refused when opened.
  void Listed(const std::vector<std::string>& patterns) {
    const std::vector<FolderEntry> entries = environment_.Files.ListFolder();
    measure_.NewFolder();
    std::unordered_map<std::string, std::vector<size_t>> byName;
    if (patterns.size() > 1) {
      for (size_t i = 0; i < entries.size(); ++i) {
        byName[UpperCase(entries[i].Name)].push_back(i);
        if (!entries[i].ShortName.empty()) byName[UpperCase(entries[i].ShortName)].push_back(i);
      }
    }
    for (const std::string& pattern : patterns) {
      if (patterns.size() > 1 && IsPlainName(pattern)) {
        const auto found = byName.find(UpperCase(pattern));
        if (found == byName.end()) continue;
        size_t last = entries.size();  // a name and its short alias may both match
        for (const size_t i : found->second) {
          if (i != last && Matches(entries[i], pattern)) Document(entries[i].Name, entries[i].Name);
          last = i;
        }
        continue;
      }
      for (const FolderEntry& entry : entries) {
        if (Matches(entry, pattern)) Document(entry.Name, entry.Name);
      }
    }
  }

  static bool Matches(const FolderEntry& entry, const std::string& pattern) {
    return MatchesMask(entry.Name, pattern) ||
           (!entry.ShortName.empty() && MatchesMask(entry.ShortName, pattern));
  }

  void Document(const std::string& name, const std::string& shownName) {
    // With several masks a file may come more than once (named twice, matched by two masks, or
    // under two names): it is worked on the first time only. A save may give it a new inode, so
    // its identity after the work counts too.
    if (onceEach_ && Seen(name)) return;
    Work(name, shownName);
    if (onceEach_) Seen(name);
  }

  // Whether the file under the name was worked on already; remembers it.
  bool Seen(const std::string& name) {
    const std::optional<FileIdentity> identity = environment_.Files.Identify(name);
    if (!identity) return false;
    return !done_.emplace(identity->Device, identity->Inode).second;
  }

  void Work(const std::string& name, const std::string& shownName) {
    report_.DocumentName(shownName);
    const std::unique_ptr<DocumentFile> file = environment_.Files.OpenDocument(name);
    LoadDocument(*file, document_);
    const ByteTotal pictureBytes = RetagDocument(document_, context_);
    anyChanged_ = anyChanged_ || document_.Changed;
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
  bool onceEach_ = false;
  std::unordered_set<std::pair<uint64_t, uint64_t>, IdentityHash> done_;
  bool anyChanged_ = false;
};

}  // namespace

int Run(const std::vector<std::string>& arguments, const Environment& environment) {
  Output& console = environment.Console;
  Options options;
  const Command command = ReadOptions(arguments, options);
  console.Line(BannerLine());
  if (command.action == Action::kShowVersion) return 0;
  console.Line("");
  if (command.action == Action::kShowHelp) {
    ShowHelp(console);
    return 0;
  }
  if (command.action == Action::kUnknownOption) {
    console.NameLine("Unknown option " + command.unknown + " (ostrabel --help lists the options)");
    return kUsageStatus;
  }
  // A look changes nothing anyone can see.
  if (options.ShowOnly) environment.Files.LookOnly();
  if (options.FileMasks.empty()) options.FileMasks.push_back(kDefaultFileMask);
  DocumentLoop loop(options, environment);
  loop.Masks(options.FileMasks);
  return options.ShowOnly && loop.AnyChanged() ? kChangesStatus : 0;
}

}  // namespace ostrabel
