#include "document/edit_log.h"

#include <algorithm>
#include <cstring>

namespace ostrabel {

namespace {
// How much of the spill file a reader holds at a time, at most; an edit longer than that is read
// on its own.
constexpr size_t kWindowBytes = 1 << 20;
// An edit is written as its start, old length and text length (each 8 bytes), then its text.
constexpr size_t kHeaderBytes = 3 * sizeof(uint64_t);

void PutHeader(char* out, uint64_t start, uint64_t oldLength, uint64_t textLength) {
  std::memcpy(out, &start, sizeof start);
  std::memcpy(out + 8, &oldLength, sizeof oldLength);
  std::memcpy(out + 16, &textLength, sizeof textLength);
}
}  // namespace

void EditLog::Clear(SpillOpener opener, size_t memoryBytes) {
  opener_ = std::move(opener);
  memoryBytes_ = memoryBytes;
  spill_.reset();
  spilled_ = 0;
  count_ = 0;
  memory_.clear();
  // The room of a document that changed a lot is given back, not kept for the run.
  if (memory_.capacity() > memoryBytes_) std::string().swap(memory_);
}

void EditLog::Add(uint64_t start, uint64_t oldLength, std::string_view text) {
  ++count_;
  char header[kHeaderBytes];
  PutHeader(header, start, oldLength, text.size());
  const size_t record = kHeaderBytes + text.size();
  // An edit longer than the bound goes to the spill file straight away.
  if (opener_ && memory_.size() + record > memoryBytes_) {
    Spill();
    if (spill_ && record > memoryBytes_) {
      spill_->Append(std::string_view(header, kHeaderBytes));
      spill_->Append(text);
      spilled_ += record;
      return;
    }
  }
  if (opener_ && memory_.capacity() < memory_.size() + record) {
    // Grown by doubling but never past the bound, so the room held stays within it.
    memory_.reserve(std::min(std::max(2 * memory_.capacity(), memory_.size() + record),
                             std::max(memoryBytes_, memory_.size() + record)));
  }
  memory_.append(header, kHeaderBytes);
  memory_.append(text);
}

void EditLog::Spill() {
  if (!spill_) {
    spill_ = opener_();
    if (!spill_) {  // no spill file to be had: everything stays in memory
      opener_ = nullptr;
      return;
    }
  }
  spill_->Append(memory_);
  spilled_ += memory_.size();
  memory_.clear();
}

bool EditLog::Reader::Next(Edit& edit) {
  if (offset_ >= log_.spilled_ + log_.memory_.size()) return false;
  const std::string_view header = Bytes(offset_, kHeaderBytes);
  uint64_t textLength;
  std::memcpy(&edit.Start, header.data(), 8);
  std::memcpy(&edit.OldLength, header.data() + 8, 8);
  std::memcpy(&textLength, header.data() + 16, 8);
  edit.Text = Bytes(offset_ + kHeaderBytes, textLength);
  offset_ += kHeaderBytes + textLength;
  return true;
}

std::string_view EditLog::Reader::Bytes(uint64_t offset, size_t n) {
  // An edit lies wholly in the spill file or wholly in memory.
  if (offset >= log_.spilled_) {
    return std::string_view(log_.memory_).substr(offset - log_.spilled_, n);
  }
  // The window is a quarter of the memory bound, so a reader adds little to what the log holds.
  const size_t windowBytes = std::clamp<size_t>(log_.memoryBytes_ / 4, 64, kWindowBytes);
  if (n > windowBytes) {
    large_.resize(n);
    log_.spill_->ReadAt(offset, large_.data(), n);
    return large_;
  }
  if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
    window_.resize(static_cast<size_t>(std::min<uint64_t>(windowBytes, log_.spilled_ - offset)));
    log_.spill_->ReadAt(offset, window_.data(), window_.size());
    windowStart_ = offset;
  }
  return std::string_view(window_).substr(offset - windowStart_, n);
}

}  // namespace ostrabel
