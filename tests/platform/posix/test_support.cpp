// Child processes for the POSIX platform tests.
#include "tests/platform/posix/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace platform_test {
namespace {

// write may accept only part of the text, so the rest is sent again from done; an error or a write
// of zero stops the loop without any signal, leaving the text partly written.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::function<int(const Report& report)>& body, const std::string& input) {
  int in[2];
  int out[2];
  int err[2];
  // in feeds the child's standard input, out carries report lines back, and err carries the
  // child's standard error.
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, every pipe end it does not use is closed, so the parent's reads meet end of file
  // once the child is gone; only out[1] stays open for reports.
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    close(err[1]);
    const int reportFd = out[1];
    const int code = body([reportFd](const std::string& line) { WriteAll(reportFd, line + "\n"); });
    // _exit leaves at once, without running the exit handlers and static destructors of the
    // process copied by fork.
    _exit(code);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  WriteAll(in[1], input);
  // Closing the write end after the input is sent gives the child end of file on its standard
  // input.
  close(in[1]);
  reports_ = out[0];
  errors_ = err[0];
}

ChildProcess::~ChildProcess() {
  // A child that was never waited for is killed and then reaped, so none is left behind as a
  // zombie.
  if (!waited_) {
    Kill();
    Wait();
  }
  close(reports_);
  close(errors_);
}

std::string ChildProcess::ReadReport() {
  std::string line;
  char c = 0;
  while (read(reports_, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

void ChildProcess::Kill() { kill(pid_, SIGKILL); }

int ChildProcess::Wait() {
  if (!waited_) {
    int status = 0;
    // A wait cut short by a signal is simply repeated.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    // A child ended by a signal, as after Kill, has no exit status and is answered as -1.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return exitCode_;
}

std::string ChildProcess::ErrorOutput() {
  std::string text;
  char chunk[512];
  ssize_t got = 0;
  while ((got = read(errors_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  return text;
}

}  // namespace platform_test
