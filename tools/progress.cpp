// Progress bar: redrawn in place with a carriage return a few times a second
// at most, so a pipe or a log file never sees it, and written through the
// tool's one writing primitive like every other text.
#include "tools/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "tools/console.h"

namespace paktool {
namespace {

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Rounded to the nearest second, with hours only when there are any: 3725.6 s becomes 3726, shown
// as 1:02:06, and 75 s as 1:15.
std::string Duration(double seconds) {
  const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
  const std::uint64_t hours = whole / 3600;
  const std::uint64_t minutes = whole / 60 % 60;
  char text[48];
  if (hours != 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(whole % 60));
  }
  return text;
}

// Below this the rate and the time left are mostly noise.
constexpr double kSettleSeconds = 0.5;

}  // namespace

// Below 1024 the count is whole bytes; above, one decimal, two for GiB: 1536 is 1.5 KiB.
std::string ByteCount(std::uint64_t bytes) {
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return Fixed(value / 1024, 1) + " KiB";
  if (bytes < 1024ull * 1024 * 1024) return Fixed(value / (1024 * 1024), 1) + " MiB";
  return Fixed(value / (1024.0 * 1024 * 1024), 2) + " GiB";
}

// Bytes measure the work when a byte total is known, else entries; the fraction is capped at 1,
// and a zero total counts as done. 1 MiB of 4 fills 7 of the 30 cells (7.5 cut) and reads 25%.
std::string ProgressLine(const std::string& label, const ProgressState& state) {
  const bool bytes = state.totalBytes != 0;
  const double done = static_cast<double>(bytes ? state.doneBytes : state.doneEntries);
  const double total = static_cast<double>(bytes ? state.totalBytes : state.totalEntries);
  const double fraction = total > 0 ? std::min(1.0, done / total) : 1.0;
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
  const std::string percent = std::to_string(static_cast<int>(fraction * 100));
  // Padded to three characters, so the text after it keeps its place.
  line += std::string(3 - std::min<std::size_t>(3, percent.size()), ' ') + percent + "% ";
  line += std::to_string(state.doneEntries) + "/" + std::to_string(state.totalEntries) + " entries";
  if (bytes) line += ", " + ByteCount(state.doneBytes) + " of " + ByteCount(state.totalBytes);
  // done > 0 keeps the rate from being 0, which the time left divides by; no time left is shown
  // once the work is done.
  if (state.seconds >= kSettleSeconds && done > 0) {
    const double rate = done / state.seconds;
    line += bytes ? ", " + ByteCount(static_cast<std::uint64_t>(rate)) + "/s" : ", " + Fixed(rate, 0) + " entries/s";
    if (fraction < 1.0) line += ", " + Duration((total - done) / rate) + " left";
  }
  return line;
}

// Inactive when disabled, with no entries, or with stderr not a terminal; then Advance returns at
// once and nothing is counted or drawn, not even the first empty bar.
Progress::Progress(std::string label, std::uint64_t totalEntries, std::uint64_t totalBytes, bool enabled)
    : label_(std::move(label)),
      start_(std::chrono::steady_clock::now()),
      active_(enabled && totalEntries != 0 && platform::IsTerminal(stderr)) {
  state_.totalEntries = totalEntries;
  state_.totalBytes = totalBytes;
  if (active_) Draw(true);
}

// Blanks the widest line drawn and returns to its start, leaving the terminal line clear.
Progress::~Progress() {
  if (active_) WriteText(stderr, "\r" + std::string(drawnWidth_, ' ') + "\r");
}

void Progress::Advance(std::uint64_t entries, std::uint64_t bytes) {
  if (!active_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  state_.doneEntries += entries;
  state_.doneBytes += bytes;
  Draw(false);
}

void Progress::Draw(bool always) {
  const auto now = std::chrono::steady_clock::now();
  const double done = static_cast<double>(state_.totalBytes != 0 ? state_.doneBytes : state_.doneEntries);
  const double total = static_cast<double>(state_.totalBytes != 0 ? state_.totalBytes : state_.totalEntries);
  const int permille = total > 0 ? static_cast<int>(std::min(1.0, done / total) * 1000) : 1000;
  // A new tenth of a percent, or a fifth of a second, is worth a redraw.
  if (!always && permille == drawnPermille_ && now - drawnAt_ < std::chrono::milliseconds(200)) return;
  drawnPermille_ = permille;
  drawnAt_ = now;
  // The elapsed time is taken only when a redraw happens, which is all the line needs.
  state_.seconds = std::chrono::duration<double>(now - start_).count();
  const std::string line = ProgressLine(label_, state_);
  // A shorter line than the last one must not leave the last one's tail.
  const std::size_t pad = drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0;
  // The widest width so far, so the destructor's blanking covers every line ever drawn.
  drawnWidth_ = std::max(drawnWidth_, line.size());
  WriteText(stderr, "\r" + line + std::string(pad, ' '));
  // Flushed so each redraw reaches the terminal at once.
  std::fflush(stderr);
}

}  // namespace paktool
