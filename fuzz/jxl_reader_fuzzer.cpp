/*
 * Feeds the fuzzer's bytes through FeedQuietReader to the JXL size reader and ignores the size it
 * returns.
 */
#include "fuzz/reader_fuzzer.h"
#include "imaging/jxl_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ostrabel::fuzz::FeedQuietReader(
      data, size, [](ostrabel::ByteSource& source) { ostrabel::ReadJxlSize(source); });
}
