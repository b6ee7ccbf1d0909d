// pak serve's HTTP side: the loopback listener, the token and Host checks,
// and the routes over a ServeCatalog.
#pragma once

#include <memory>
#include <string>

#include "tools/serve_catalog.h"

namespace paktool {

class ServeHttp {
 public:
  // The catalog must outlive the server.
  ServeHttp(const ServeCatalog& catalog, std::string token);
  ServeHttp(const ServeHttp&) = delete;
  ServeHttp& operator=(const ServeHttp&) = delete;
  ~ServeHttp();

  // Binds 127.0.0.1:port (a free port for 0). The port bound, or -1.
  int Bind(int port);
  // Answers requests until Stop; call from one thread after Bind.
  void Run();
  // Safe from any thread; Run returns once the workers are done.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace paktool
