// A progress bar on stderr, drawn only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace paktool {

// Where a piece of work stands.
struct ProgressState {
  std::uint64_t doneEntries = 0;
  std::uint64_t totalEntries = 0;
  std::uint64_t doneBytes = 0;
  std::uint64_t totalBytes = 0;  // 0: entries alone measure the work
  double seconds = 0;            // since the work began
};

// The bar's text, e.g. "extracting [#########       ]  30% 12/40 entries,
// 3.1 of 10.2 MiB, 25.4 MiB/s, 0:02 left". Rate and time left appear once
// the work has run long enough to tell them.
std::string ProgressLine(const std::string& label, const ProgressState& state);

// "512 B", "3.1 KiB", "10.2 MiB", "1.50 GiB".
std::string ByteCount(std::uint64_t bytes);

class Progress {
 public:
  // Draws nothing unless enabled and stderr is a terminal. totalBytes is 0
  // when only entries are counted.
  Progress(std::string label, std::uint64_t totalEntries, bool enabled) : Progress(label, totalEntries, 0, enabled) {}
  Progress(std::string label, std::uint64_t totalEntries, std::uint64_t totalBytes, bool enabled);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();  // clears the bar's line

  // Safe from any thread.
  void Advance(std::uint64_t entries = 1, std::uint64_t bytes = 0);

 private:
  void Draw(bool always);

  std::mutex mutex_;
  std::string label_;
  ProgressState state_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawnAt_;
  int drawnPermille_ = -1;
  std::size_t drawnWidth_ = 0;
  bool active_;
};

}  // namespace paktool
