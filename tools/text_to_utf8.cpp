// Text of an entry as UTF-8, converted in pieces at character boundaries.
#include "tools/text_to_utf8.h"

#include <cstring>

#include "platform/platform.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

// Encodes one code point as 1 to 4 bytes; for example, U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

void TextToUtf8::Feed(const std::uint8_t* data, std::size_t size) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  // Decide is tried again on each Feed until it chooses; once encoding_ is set, it is never
  // reconsidered.
  if (*encoding_ == '\0') Decide(false);
  if (*encoding_ != '\0') Convert(false);
}

void TextToUtf8::Finish() {
  if (*encoding_ == '\0') Decide(true);
  // This runs even when nothing was fed: Decide(true) settles on cp932, the buffer is empty, and
  // nothing is output.
  Convert(true);
}

void TextToUtf8::Decide(bool atEnd) {
  auto startsWith = [&](const char* mark) { return pending_.compare(0, std::strlen(mark), mark) == 0; };
  // A buffer shorter than a mark fails the compare, so a byte order mark split across Feeds waits.
  // A matched mark is erased so it never reaches the output.
  if (startsWith("\xEF\xBB\xBF")) {
    encoding_ = "utf-8";
    pending_.erase(0, 3);
  } else if (startsWith("\xFF\xFE")) {
    encoding_ = "utf-16le";
    pending_.erase(0, 2);
  } else if (startsWith("\xFE\xFF")) {
    encoding_ = "utf-16be";
    pending_.erase(0, 2);
  } else if (atEnd || pending_.size() >= 3) {
    encoding_ = "cp932";
  }
}

void TextToUtf8::Convert(bool atEnd) {
  std::string out;
  std::size_t used = 0;
  const std::string_view encoding = encoding_;
  if (encoding == "utf-8") {
    // Passed on as it is; the page shows what is not UTF-8 as U+FFFD.
    used = pending_.size();
    out = pending_;
  } else if (encoding == "cp932") {
    // A lead byte at the very end waits for its trail byte.
    while (used < pending_.size()) {
      // Only a lead byte that is the last byte of the buffer counts as cut; at the end it is
      // consumed anyway.
      const bool cut =
          used + 1 == pending_.size() && platform::IsDBCSLeadByte(static_cast<unsigned char>(pending_[used]));
      if (cut && !atEnd) break;
      used += CharLength(pending_, used);
    }
    // Only the bytes up to used are converted; a held-back lead byte stays in pending_.
    out = platform::AnsiToUtf8(pending_.substr(0, used));
  } else {
    const bool little = encoding == "utf-16le";
    auto unit = [&](std::size_t at) {
      const auto first = static_cast<unsigned char>(pending_[at]);
      const auto second = static_cast<unsigned char>(pending_[at + 1]);
      // For example, bytes 0x41 0x00 read little-endian give 0x0041.
      return static_cast<std::uint32_t>(little ? first | (second << 8) : (first << 8) | second);
    };
    while (used + 2 <= pending_.size()) {
      const std::uint32_t code = unit(used);
      if (code >= 0xD800 && code < 0xDC00) {
        // A high surrogate whose partner has not arrived is held back, and both units wait for the
        // next Feed.
        if (used + 4 > pending_.size()) break;
        const std::uint32_t low = unit(used + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
          used += 4;
          continue;
        }
        // Only the high unit is consumed here, so the unit after it is decoded on its own next
        // time.
        AppendUtf8(out, kReplacement);
      } else {
        AppendUtf8(out, code >= 0xDC00 && code < 0xE000 ? kReplacement : code);
      }
      used += 2;
    }
    // At the end, an odd trailing byte or an unpaired high surrogate left in the buffer becomes a
    // single U+FFFD.
    if (atEnd && used < pending_.size()) {
      AppendUtf8(out, kReplacement);
      used = pending_.size();
    }
  }
  // Whatever was not consumed stays at the front of pending_ for the next Feed.
  pending_.erase(0, used);
  if (!out.empty()) output_(out);
}

}  // namespace paktool
