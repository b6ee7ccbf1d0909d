// Turns an entry's text into UTF-8 piece by piece as its bytes arrive: code
// page 932 unless a byte order mark says UTF-8 or UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace paktool {

class TextToUtf8 {
 public:
  using Output = std::function<void(const std::string&)>;
  explicit TextToUtf8(Output output) : output_(std::move(output)) {}

  void Feed(const std::uint8_t* data, std::size_t size);
  // Converts what is left (a character cut off at the end becomes U+FFFD).
  void Finish();
  // "cp932", "utf-8", "utf-16le" or "utf-16be"; "" until the first bytes.
  const char* encoding() const { return encoding_; }

 private:
  void Decide(bool atEnd);
  void Convert(bool atEnd);

  Output output_;
  std::string pending_;
  const char* encoding_ = "";
};

}  // namespace paktool
