// Which picture a browser shows for an IMG, and where it finds the file: the name a size is
// measured from must be the picture the page shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrabel {

// The folder a page's relative picture names are taken from: its first <base href>, as the
// browser reads it (character references decoded).
struct PictureBase {
  enum class Kind : uint8_t {
    Page,       // no base, or one that names the page's own folder
    Folder,     // a relative folder, in `Folder`
    Elsewhere,  // an absolute or external address, or one the browser may or may not take yet
  };
  Kind Where = Kind::Page;
  std::string Folder;  // relative to the page's folder, ending in '/'
};

// The base a <base> element's href value (decoded) sets.
PictureBase ReadBase(std::string_view href);

// A name taken as a URL: without the blanks and control bytes around it, and without the tabs
// and line ends inside it, as a browser drops them.
std::string_view TrimUrl(std::string_view decoded, std::string& scratch);

// The candidates of a srcset value (decoded) as a browser parses them, reduced to what the choice
// at density 1 needs.
struct SourceSet {
  bool HasCandidates = false;
  bool ByWidth = false;  // a candidate names its width (400w): the browser sizes the picture
  bool HasDensity1 = false;
  std::string_view Density1;  // the first candidate of density 1 (1x, or no descriptor)
};
SourceSet ParseSourceSet(std::string_view srcset);

// What to do for one IMG.
struct ShownPicture {
  enum class Kind : uint8_t {
    Measured,  // `Written` is measured, read from `Path`
    Sized,     // the browser sizes it (a <picture> with a <source>, a srcset by width, a srcset
               // of densities with no density 1 and no src): sizes kept, `Path` tallied
    Elsewhere  // under an absolute or external base: sizes kept, `Path` tallied as today
  };
  Kind What = Kind::Measured;
  // The name as the page gives it: src as written, or the srcset candidate (views into the
  // arguments).
  std::string_view Written;
  std::string Path;  // the file, relative to the page's folder
};

// Fills `shown` (its room reused) for an IMG whose src is `srcWritten` as the tag writes it and
// `src` as a browser reads it, and whose srcset (`hasSrcset` false when it has none) a browser
// reads as `srcset`.
void ChooseShownPicture(std::string_view srcWritten, std::string_view src, bool hasSrcset,
                        std::string_view srcset, bool inPictureWithSource, const PictureBase& base,
                        ShownPicture& shown);

}  // namespace ostrabel
