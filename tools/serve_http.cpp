// pak serve's routes. The only file that includes the HTTP library (and with
// it the platform's socket headers).
#include "tools/serve_http.h"

#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tools/page_assets.h"
#include "tools/pak_names.h"
#include "tools/text_to_utf8.h"

namespace paktool {
namespace {

// The cookie that carries the token after the first request.
constexpr const char* kCookieName = "pak_token";
// Enough workers for the six connections a browser opens to one host; each
// holds at most one entry, which bounds the memory however many requests come.
constexpr std::size_t kWorkers = 8;
// Text previews stop after this many bytes of UTF-8; the download has it all.
constexpr std::size_t kTextPreviewLimit = 2 * 1024 * 1024;

// Thrown by a sink to stop reading an entry once enough has been sent.
struct EnoughBytes {};

bool SameToken(std::string_view given, std::string_view token) {
  // Every byte compared, so the time says nothing about how much matched.
  if (given.size() != token.size()) return false;
  // The OR of all XORs is zero only when every byte matched. A length mismatch has already
  // returned early.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

std::string CookieToken(const httplib::Request& request) {
  // Walks the Cookie header pair by pair. For "a=1; pak_token=ab" it returns "ab". Without the
  // cookie it returns "", which never equals a non-empty token.
  const std::string cookies = request.get_header_value("Cookie");
  const std::string key = std::string(kCookieName) + "=";
  for (std::size_t at = 0; at < cookies.size();) {
    while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
    const std::size_t end = std::min(cookies.find(';', at), cookies.size());
    if (cookies.compare(at, key.size(), key) == 0) return cookies.substr(at + key.size(), end - at - key.size());
    at = end;
  }
  return {};
}

// A decimal number of at most 12 digits, nothing else.
std::optional<std::size_t> Number(const httplib::Request& request, const char* name) {
  const std::string text = request.get_param_value(name);
  // At most 12 digits keeps stoull within range and keeps it from throwing. A value that is empty,
  // signed or contains anything else gives nullopt.
  if (text.empty() || text.size() > 12 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(text));
}

void SendJson(httplib::Response& response, const nlohmann::json& json, int status = 200) {
  response.status = status;
  // The replace handler turns invalid UTF-8 in strings into replacement characters instead of
  // making dump throw.
  response.set_content(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                       "application/json; charset=utf-8");
}

void SendError(httplib::Response& response, int status, const std::string& message) {
  SendJson(response, {{"error", message}}, status);
}

std::string Lower(std::string text) {
  // ASCII letters only; bytes from 0x80 upward are left as they are, whatever the locale.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// The type a preview needs, from the name's extension; everything the page
// does not show inline is plain bytes. Never a type the browser would run.
std::string PreviewType(const std::string& name) {
  const char* dot = platform::FindLastChar(name.c_str(), '.');
  // The extension is everything after the last dot, lowered, so "A.PNG" is found as "png". A name
  // with no dot, or one whose last dot is in a folder part, matches nothing and gets octet-stream.
  const std::string extension = dot != nullptr ? Lower(dot + 1) : "";
  static const std::pair<const char*, const char*> kTypes[] = {
      {"bmp", "image/bmp"},   {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"wav", "audio/wav"}, {"ogg", "audio/ogg"},  {"mp3", "audio/mpeg"},
  };
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

std::string PercentEncode(const std::string& utf8) {
  std::string out;
  for (unsigned char byte : utf8) {
    // Keeps the unreserved characters of RFC 3986 and writes every other byte as %XX in uppercase
    // hex. For example, a space becomes "%20" and the byte 0xE3 becomes "%E3".
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        std::strchr("-._~", byte) != nullptr) {
      out += static_cast<char>(byte);
    } else {
      static const char kDigits[] = "0123456789ABCDEF";
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
  }
  return out;
}

// An attachment named after the entry's last component; the plain filename
// is an ASCII stand-in for old clients.
std::string Attachment(const std::string& name, const std::string& suffix) {
  const char* slash = platform::FindLastChar(name.c_str(), '\\');
  // Only the part after the last "\" names the download.
  const std::string utf8 = NameToUtf8(slash != nullptr ? slash + 1 : name) + suffix;
  std::string ascii;
  // Each byte outside printable ASCII, as well as '"' and '\', becomes '_', so the quoted value
  // cannot be broken open. A three-byte UTF-8 character becomes "___".
  for (char c : utf8) ascii += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? c : '_';
  // filename* carries the true UTF-8 name, percent-encoded.
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + PercentEncode(utf8);
}

ListQuery QueryOf(const httplib::Request& request) {
  ListQuery query;
  query.filter = request.get_param_value("filter");
  query.folder = request.get_param_value("folder");
  query.sort = request.get_param_value("sort");
  // Only "desc" gives descending order; anything else is ascending.
  query.descending = request.get_param_value("order") == "desc";
  // Missing or malformed numbers fall back to offset 0 and limit 200.
  query.offset = Number(request, "offset").value_or(0);
  query.limit = Number(request, "limit").value_or(200);
  return query;
}

}  // namespace

// Owns the HTTP server and the state its handlers read. The catalog is held by reference and must
// outlive the server.
struct ServeHttp::Impl {
  Impl(const ServeCatalog& catalogIn, std::string tokenIn) : catalog(catalogIn), token(std::move(tokenIn)) {}

  bool Authorised(const httplib::Request& request, httplib::Response& response) const {
    // A token in the query is accepted and set as a cookie. HttpOnly keeps scripts from reading
    // it, and SameSite=Strict keeps other sites' requests from carrying it. After that, the cookie
    // alone is enough.
    if (SameToken(request.get_param_value("token"), token)) {
      response.set_header("Set-Cookie", std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      return true;
    }
    return SameToken(CookieToken(request), token);
  }

  httplib::Server::HandlerResponse Gate(const httplib::Request& request, httplib::Response& response) const {
    // A page of another site that a rebinding DNS name points here still
    // names its own host.
    if (request.get_header_value("Host") != host) {
      response.status = 403;
      response.set_content("pak serve answers only requests for " + host + "\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!Authorised(request, response)) {
      response.status = 403;
      response.set_content("Open the address pak serve printed; it carries the token this server asks for.\n",
                           "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Unhandled lets routing go on to the matching handler; Handled answers the request here.
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void ServeAsset(const httplib::Request& request, httplib::Response& response) const {
    // "/" serves the page's index.html.
    const std::string path = request.path == "/" ? "/index.html" : request.path;
    for (const PageAsset& asset : PageAssets()) {
      if (path != asset.path) continue;
      const std::string_view name = asset.path;
      // The content type is chosen from the asset path's ending.
      const char* type = name.ends_with(".html")  ? "text/html; charset=utf-8"
                         : name.ends_with(".js")  ? "text/javascript; charset=utf-8"
                         : name.ends_with(".css") ? "text/css; charset=utf-8"
                         : name.ends_with(".png") ? "image/png"
                                                  : "application/octet-stream";
      response.set_content(reinterpret_cast<const char*>(asset.data), asset.size, type);
      return;
    }
    SendError(response, 404, "no such page");
  }

  // The entry the request addresses, or an answer saying why there is none.
  std::optional<std::pair<EntryAddress, EntryInfo>> Addressed(const httplib::Request& request,
                                                              httplib::Response& response) const {
    const auto source = Number(request, "source");
    const auto index = Number(request, "index");
    // Missing or malformed numbers give 400, an address outside the catalog gives 404, and an
    // entry with a problem gives 422. Callers therefore only read entries with no known problem.
    if (!source || !index) {
      SendError(response, 400, "an entry is addressed by the numbers source and index");
      return std::nullopt;
    }
    const EntryAddress address{*source, *index};
    std::optional<EntryInfo> info = catalog.Entry(address);
    if (!info) {
      SendError(response, 404, "there is no entry " + std::to_string(*index) + " in source " + std::to_string(*source));
      return std::nullopt;
    }
    if (!info->problem.empty()) {
      SendError(response, 422, NameToUtf8(info->name) + ": " + info->problem);
      return std::nullopt;
    }
    return std::make_pair(address, std::move(*info));
  }

  void ServeEntry(const httplib::Request& request, httplib::Response& response) const {
    const auto addressed = Addressed(request, response);
    if (!addressed) return;
    const auto& [address, info] = *addressed;
    const std::string as = request.get_param_value("as");
    // as=text and as=utf8 each have their own answer.
    if (as == "text") return PreviewText(address, info, response);
    if (as == "utf8") return DownloadUtf8(address, info, response);
    const bool download = as == "download";
    // A download is always sent as octet-stream with an attachment header. A preview takes its
    // type from PreviewType, which lists no type a browser would run.
    const std::string type = download ? "application/octet-stream" : PreviewType(info.name);
    if (download) response.set_header("Content-Disposition", Attachment(info.name, ""));
    if (info.size == 0) {
      response.set_content("", type);
      return;
    }
    const ServeCatalog& source = catalog;
    // A named copy: a structured binding cannot be captured by every compiler
    // the project builds with.
    const auto entry = address;
    // The provider may be called with any offset and length. Read always starts at the entry's
    // first byte, so at counts the bytes passed and only the overlap with [offset, end) is
    // written.
    response.set_content_provider(
        info.size, type, [&source, entry](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::size_t at = 0;
          const std::size_t end = offset + length;
          bool written = true;
          try {
            source.Read(entry, [&](const std::uint8_t* data, std::size_t size) {
              // For example, with offset 100 and length 50, a first 64 KiB chunk writes bytes 100
              // to 149. at then reaches 65536, which is at least 150, so reading stops.
              const std::size_t from = std::max(at, offset);
              const std::size_t to = std::min(at + size, end);
              if (from < to) {
                written = sink.write(reinterpret_cast<const char*>(data) + (from - at), to - from);
              }
              at += size;
              if (!written || at >= end) throw EnoughBytes{};
            });
          } catch (const EnoughBytes&) {
          } catch (const EntryError&) {
            // A read failure returns false, which ends the response.
            return false;
          }
          // Data that ends before its size would make the library ask again.
          return written && at >= end;
        });
  }

  void PreviewText(const EntryAddress& address, const EntryInfo& info, httplib::Response& response) const {
    std::string text;
    bool truncated = false;
    // The converter hands over UTF-8 pieces, and they are gathered into text.
    TextToUtf8 converter([&](const std::string& piece) { text += piece; });
    try {
      catalog.Read(address, [&](const std::uint8_t* data, std::size_t size) {
        converter.Feed(data, size);
        // Checked after each fed chunk, so text may run past the limit by one chunk's output
        // before reading stops.
        if (text.size() >= kTextPreviewLimit) {
          truncated = true;
          throw EnoughBytes{};
        }
      });
      // Finish runs only when the whole entry was read; a truncated preview never reaches it.
      converter.Finish();
    } catch (const EnoughBytes&) {
    } catch (const EntryError& error) {
      return SendError(response, 422, NameToUtf8(info.name) + ": " + error.what());
    }
    // Cuts to exactly the limit.
    if (truncated) text.resize(kTextPreviewLimit);
    SendJson(response, {{"encoding", converter.encoding()}, {"text", text}, {"truncated", truncated}});
  }

  void DownloadUtf8(const EntryAddress& address, const EntryInfo& info, httplib::Response& response) const {
    response.set_header("Content-Disposition", Attachment(info.name, ""));
    const ServeCatalog& source = catalog;
    // Chunked, since the length of the converted text is not known in advance. The whole
    // conversion runs in a single call of the provider.
    response.set_chunked_content_provider(
        "text/plain; charset=utf-8", [&source, address](std::size_t, httplib::DataSink& sink) {
          bool written = true;
          TextToUtf8 converter([&](const std::string& piece) {
            if (written) written = sink.write(piece.data(), piece.size());
            // After a failed write nothing more is sent, and the throw stops Read.
            if (!written) throw EnoughBytes{};
          });
          try {
            source.Read(address, [&](const std::uint8_t* data, std::size_t size) { converter.Feed(data, size); });
            converter.Finish();
          } catch (const EnoughBytes&) {
            // False ends the connection without a closing chunk.
            return false;
          } catch (const EntryError&) {
            return false;
          }
          // Marks the end of the body after a complete conversion.
          sink.done();
          return true;
        });
  }

  void Routes() {
    // kWorkers threads serve the requests.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Without the library's default SO_REUSEPORT a second server (another
    // pak serve, or anyone's) cannot bind the same port and take requests.
    server.set_socket_options([](auto) {});
    // Keep-alive, read and write timeouts, in seconds.
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(10);
    server.set_write_timeout(30);
    // Nothing here takes a body: the server changes nothing.
    server.set_payload_max_length(4096);
    // These headers are added to every response.
    server.set_default_headers({
        {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"X-Frame-Options", "DENY"},
    });
    // Gate runs before any route, so every path, the assets included, needs the right Host and the
    // token.
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) { return Gate(request, response); });
    server.Get("/api/summary",
               [this](const httplib::Request&, httplib::Response& response) { SendJson(response, catalog.Summary()); });
    server.Get("/api/files", [this](const httplib::Request& request, httplib::Response& response) {
      SendJson(response, catalog.Files(QueryOf(request)));
    });
    server.Get("/api/folders",
               [this](const httplib::Request&, httplib::Response& response) { SendJson(response, catalog.Folders()); });
    server.Get("/api/pak", [this](const httplib::Request& request, httplib::Response& response) {
      const auto source = Number(request, "source");
      // A missing or malformed source gets the same 404 as a number past the last pak.
      const auto json = source ? catalog.Pak(*source, QueryOf(request)) : std::nullopt;
      if (!json) return SendError(response, 404, "there is no such pak");
      SendJson(response, *json);
    });
    server.Get("/api/entry",
               [this](const httplib::Request& request, httplib::Response& response) { ServeEntry(request, response); });
    server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
      // The token leaves the address bar (and the history) once the cookie
      // holds it.
      if (request.has_param("token")) return response.set_redirect("/", 303);
      ServeAsset(request, response);
    });
    // Browsers ask for an icon by themselves; there is none.
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Lowercase names with these extensions reach ServeAsset, which still answers 404 for any path
    // not in PageAssets().
    server.Get(R"(/[a-z]+\.(js|css|png))",
               [this](const httplib::Request& request, httplib::Response& response) { ServeAsset(request, response); });
  }

  const ServeCatalog& catalog;
  const std::string token;
  // Set by Bind and empty before it.
  std::string host;
  // Configured by Routes and bound by Bind. Run then blocks in it until Stop.
  httplib::Server server;
};

ServeHttp::ServeHttp(const ServeCatalog& catalog, std::string token)
    : impl_(std::make_unique<Impl>(catalog, std::move(token))) {
  // Routes and settings are in place before Bind and Run.
  impl_->Routes();
}

ServeHttp::~ServeHttp() = default;

int ServeHttp::Bind(int port) {
  const char* loopback = "127.0.0.1";
  if (port == 0) {
    // Asks the library for any free loopback port and takes the port it reports, a negative one on
    // failure.
    port = impl_->server.bind_to_any_port(loopback);
  } else if (!impl_->server.bind_to_port(loopback, port)) {
    port = -1;
  }
  // host is set only after a successful bind; Gate compares every request's Host header with it.
  if (port > 0) impl_->host = std::string(loopback) + ":" + std::to_string(port);
  return port;
}

// Blocks on the calling thread until Stop.
void ServeHttp::Run() { impl_->server.listen_after_bind(); }

// Called from another thread, this makes Run return.
void ServeHttp::Stop() { impl_->server.stop(); }

}  // namespace paktool
