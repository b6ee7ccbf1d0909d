// pak serve: the game folder in the browser, read-only, on the loopback
// interface until Ctrl-C.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/pak_names.h"
#include "tools/serve_catalog.h"
#include "tools/serve_http.h"

namespace paktool {
namespace {

// 256 bits from the system's secure source, as hex; "" when it fails.
std::string NewToken() {
  std::uint8_t bytes[32];
  // 32 bytes are 256 bits, which become 64 hex characters. The empty result tells the caller that
  // no bytes came.
  if (!platform::SecureRandomBytes(bytes, sizeof bytes)) return {};
  return ToHex(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

}  // namespace

int RunServe(const ServeOptions& options, const Console& console) {
  std::error_code error;
  // The process moves into the directory first, because the catalog reads the current directory. A
  // directory that cannot be entered ends the run with kExitUnusable.
  std::filesystem::current_path(Utf8Path(options.directory), error);
  if (error) {
    console.Error(FileError("cannot use directory", options.directory, error.message()));
    return kExitUnusable;
  }
  const std::string token = NewToken();
  // Without a token nothing is served.
  if (token.empty()) {
    console.Error("the system's secure random source did not answer, so no token can guard the server");
    return kExitUnusable;
  }
  char folder[1024] = {};
  // The catalog reads through this code page path, while PathToUtf8 gives the same directory in a
  // form that can be shown.
  platform::GetCurrentDirectoryA(sizeof folder, folder);
  std::optional<ServeCatalog> catalog;
  try {
    catalog.emplace(folder, PathToUtf8(std::filesystem::current_path(error)));
  } catch (const FolderError& failure) {
    console.Error("cannot read the directory " + options.directory + ": " + failure.what());
    return kExitUnusable;
  }
  ServeHttp http(*catalog, token);
  // A port of 0 lets the system choose, and the port actually bound is returned; a negative value
  // means failure.
  const int port = http.Bind(options.port);
  if (port < 0) {
    console.Error("cannot listen on 127.0.0.1" + (options.port != 0 ? ":" + std::to_string(options.port) : "") +
                  " (in use, or not allowed)");
    return kExitUnusable;
  }
  // Caught before the address is out, so a Ctrl-C right after it is clean.
  platform::CatchStopRequests();
  // The token travels in the query; the first request turns it into a cookie.
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  Print("%s\n", url.c_str());
  std::fflush(stdout);
  console.Note("serving " + options.directory + " read-only; Ctrl-C stops");
  if (options.open && !platform::OpenInBrowser(url)) {
    console.Error("no browser could be started; open the address above");
  }
  // The server runs on its own thread while this one waits for Ctrl-C. Stop ends Run, and join
  // waits for it, before "stopped" is printed.
  std::thread server([&http] { http.Run(); });
  platform::WaitForStopRequest();
  http.Stop();
  server.join();
  console.Note("stopped");
  return kExitOk;
}

}  // namespace paktool
