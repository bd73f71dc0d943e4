#include "common/text.h"
#include "document/page_scanner.h"

namespace ostrabel {

// Up to the comment's end ("-->" or "--!>"), or the text's. IMG tags that lie wholly inside
// are rewritten (harmless there); nothing else inside counts, a <script> neither.
size_t PageScanner::ReadComment(size_t position) {
  size_t closeStart = size_, closeEnd = size_;
  for (size_t gt = Find('>', position); gt < size_; gt = Find('>', gt + 1)) {
    if (gt >= dashFloor_ + 2 && data_[gt - 1] == '-' && data_[gt - 2] == '-') {
      closeStart = gt - 2;
    } else if (gt >= bangFloor_ + 3 && data_[gt - 1] == '!' && data_[gt - 2] == '-' &&
               data_[gt - 3] == '-') {
      closeStart = gt - 3;
    } else {
      continue;
    }
    closeEnd = gt + 1;
    break;
  }
  while (position < closeStart) {
    const size_t lessThan = Find('<', position, closeStart);
    if (lessThan >= closeStart) break;
    const size_t name = lessThan + 1;
    if (name + 3 < closeStart && EqualsLower(text_.substr(name, 3), "img") &&
        (IsSpace(data_[name + 3]) || data_[name + 3] == '/')) {
      bool selfClosing = false;
      const size_t close = ScanTag(name + 3, closeStart, selfClosing);
      if (close < closeStart) ImgTag(name, close, true);
      position = close + 1;
    } else {
      position = lessThan + 1;
    }
  }
  mode_ = closeEnd == size_ ? Mode::Done : Mode::Data;
  return closeEnd;
}

// Up to the raw-text element's end tag, which the data then reads.
size_t PageScanner::ReadRawText(size_t position) {
  for (size_t lessThan = Find('<', position); lessThan < size_;
       lessThan = Find('<', lessThan + 1)) {
    if (IsEndTagOf(lessThan, rawName_)) {
      mode_ = Mode::Data;
      rawEnd_ = true;
      return lessThan;
    }
  }
  return size_;
}

// A script's text as the tokenizer's script states read it: "<!--" escapes it, within that
// "<script" escapes it twice (its "</script" then ends only that), and "-->" ends either.
size_t PageScanner::ReadScript(size_t position) {
  for (;;) {
    if (script_ == ScriptState::Plain) {
      const size_t lessThan = Find('<', position);
      if (lessThan >= size_) return size_;
      if (IsEndTagOf(lessThan, "script")) return EndScript(lessThan);
      if (text_.substr(lessThan + 1, 3) == "!--") {
        script_ = ScriptState::Escaped;
        position = lessThan + 4;
        // "<!-->" and "<!--->": the dashes of the opening end the escape at once.
        if (position < size_ && data_[position] == '>') {
          script_ = ScriptState::Plain;
          ++position;
        } else if (position + 1 < size_ && data_[position] == '-' && data_[position + 1] == '>') {
          script_ = ScriptState::Plain;
          position += 2;
        }
      } else {
        position = lessThan + 1;
      }
      continue;
    }
    // Escaped: the next '<' or "-->".
    const size_t lessThan = Find('<', position);
    const size_t greaterThan = Find('>', position, lessThan);
    for (size_t gt = greaterThan; gt < lessThan; gt = Find('>', gt + 1, lessThan)) {
      if (gt >= position + 2 && data_[gt - 1] == '-' && data_[gt - 2] == '-') {
        script_ = ScriptState::Plain;
        position = gt + 1;
        break;
      }
    }
    if (script_ == ScriptState::Plain) continue;
    if (lessThan >= size_) return size_;
    if (script_ == ScriptState::Escaped) {
      if (IsEndTagOf(lessThan, "script")) return EndScript(lessThan);
      if (IsScriptNameAt(lessThan + 1)) {
        script_ = ScriptState::DoubleEscaped;
        position = lessThan + 7;
        continue;
      }
    } else if (lessThan + 1 < size_ && data_[lessThan + 1] == '/' && IsScriptNameAt(lessThan + 2)) {
      script_ = ScriptState::Escaped;
      position = lessThan + 8;
      continue;
    }
    position = lessThan + 1;
  }
}

// "script" in any case at `at`, followed by white space, '/' or '>'.
bool PageScanner::IsScriptNameAt(size_t at) const {
  return at + 6 < size_ && EqualsLower(text_.substr(at, 6), "script") &&
         (IsSpace(data_[at + 6]) || data_[at + 6] == '/' || data_[at + 6] == '>');
}

size_t PageScanner::EndScript(size_t lessThan) {
  mode_ = Mode::Data;
  rawEnd_ = true;
  return lessThan;
}

}  // namespace ostrabel
