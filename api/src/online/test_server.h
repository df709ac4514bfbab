#pragma once
// For tests only: a local HTTP(S) server on 127.0.0.1 with a free port, answering the routes a
// test gives it and keeping a log of the requests; and a throw-away certificate for the TLS cases.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/src/online/http.h"

namespace valmora::api::online::testing {

// A self-signed certificate for 127.0.0.1 made now, written as PEM files into `folder`.
struct TestCertificate {
  std::string cert_file;
  std::string key_file;

  explicit TestCertificate(const std::filesystem::path& folder) {
    cert_file = (folder / "cert.pem").string();
    key_file = (folder / "key.pem").string();
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* out = std::fopen(cert_file.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(key_file.c_str(), "w");
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// A gate a handler can wait at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    open_cv_.wait(hold, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      open_ = true;
    }
    open_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_cv_;
  bool open_ = false;
};

class TestServer {
 public:
  // Plain HTTP, or HTTPS with `cert`.
  explicit TestServer(const TestCertificate* cert = nullptr) {
    if (cert != nullptr) {
      server_ = std::make_unique<httplib::SSLServer>(cert->cert_file.c_str(), cert->key_file.c_str());
      scheme_ = "https";
    } else {
      server_ = std::make_unique<httplib::Server>();
      scheme_ = "http";
    }
    // Logged as the request arrives, so the log keeps the order in which they were sent.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard<std::mutex> hold(mutex_);
      log_.push_back(req.target);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->set_logger([this](const httplib::Request&, const httplib::Response& res) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        encodings_.push_back(res.get_header_value("Content-Encoding"));
      }
      logged_.notify_all();
    });
  }
  ~TestServer() { stop(); }

  httplib::Server& routes() { return *server_; }

  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no port for the test server");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    while (!server_->is_running()) std::this_thread::yield();
  }
  void stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // The targets asked, in order (path and query as sent).
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> hold(mutex_);
    return log_;
  }
  // The Content-Encoding of the answer to the request number `index` (from 0), once it was sent.
  std::string encoding_of(std::size_t index) {
    std::unique_lock<std::mutex> hold(mutex_);
    logged_.wait(hold, [&] { return encodings_.size() > index; });
    return encodings_[index];
  }

  // The context of this server: every base here, a short time-out, plain http allowed.
  OnlineContext context(long timeout_ms = 3000, std::string ca_file = {}) const {
    OnlineContext ctx;
    ctx.endpoints = {base(), base(), base(), base()};
    ctx.http.timeout_ms = timeout_ms;
    ctx.http.ca_file = std::move(ca_file);
    ctx.http.allow_plain_http = scheme_ == "http";
    return ctx;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<std::string> encodings_;
  std::condition_variable logged_;
};

}  // namespace valmora::api::online::testing
