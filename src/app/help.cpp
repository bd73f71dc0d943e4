/*
 * Supplies the startup banner and the usage text: the banner's version comes from the build, and
 * the help lines are printed one per console line, in order.
 */
#include "app/help.h"

#include "common/version.h"

namespace ostrabel {

// Returns the banner text only, and callers decide where it is written.
std::string BannerLine() {
  return std::string("Ostrabel v") + kVersion + " (c) 2026 the Ostrabel developers";
}

void ShowHelp(Output& console) {
  // Each entry is one output line, and the empty strings give the blank lines between option
  // descriptions, so the layout changes only by editing this table.
  static constexpr const char* kLines[] = {
      "",
      " Ostrabel reformats <IMG> tags in a html document with appropriate",
      " width=, height= and alt= statements.",
      " JPG, JPEG, BMP, GIF, PNG & PING supported.",
      " WebP, AVIF, JPEG XL, ICO, CUR & SVG too, sized as a browser shows them.",
      "",
      " syntax: Ostrabel [filemask] [/r] [/a] [/?]",
      "",
      "         filemask  tag specified files only (default: *.htm?)",
      "",
      "         /r        retag every IMG statement, except for SPACE.GIF",
      "                   (default: tag only IMG statements without width= or height=)",
      "",
      "         /a        use alt=\"picturename w/o extension\" except for SPACE.GIF",
      "                   (default: alt=\"\")",
      "",
      "         /s        tag files in subfolders too (default: this folder only)",
      "",
      "         /n        show changes, write nothing (default: write)",
      "",
      "         /?        this help (default: no help)",
      "",
      " Several filemasks may be given (Ostrabel *.html); each file is tagged once.",
      " Unix forms: -r, -a, -s, -n, combined (-rn), -h or --help, --version,",
      "         and -- before filemasks that begin with - or /.",
      " Exit status: 0 done, 1 failure, 2 unknown option,",
      "         3 with /n when a file would change.",
  };
  // Printed in table order; nothing is read from the options, so the text is the same on every
  // call.
  for (const char* line : kLines) console.Line(line);
}

}  // namespace ostrabel
