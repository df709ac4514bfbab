#include "core/src/backup/encrypted.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/src/backup/backups.h"
#include "core/src/error/app_error.h"
#include "core/src/location/chosen_file.h"
#include "core/src/text/text.h"

namespace valmora::backup {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// GCM encrypts at most this much under one key and nonce.
constexpr std::uint64_t kMaxPlainBytes = 68719476736ULL;
constexpr std::size_t kKeyBytes = 32;
// EVP takes lengths as int: big files go through in slices.
constexpr std::size_t kSliceBytes = std::size_t{1} << 30;

AppError cannot_encrypt() { return integrity_error("não foi possível criptografar o backup"); }

// A derived key, wiped from memory when it goes away.
class Key {
 public:
  Key(std::string_view password, const std::uint8_t* salt, bool& ok) {
    ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(kSaltBytes),
                           kBackupKeyIterations, EVP_sha256(), static_cast<int>(kKeyBytes), bytes_.data()) == 1;
  }
  ~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kKeyBytes> bytes_{};
};

class CipherContext {
 public:
  CipherContext() : ctx_(EVP_CIPHER_CTX_new()) {}
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx_); }
  CipherContext(const CipherContext&) = delete;
  CipherContext& operator=(const CipherContext&) = delete;
  EVP_CIPHER_CTX* get() const { return ctx_; }

 private:
  EVP_CIPHER_CTX* ctx_;
};

// Plain database bytes, wiped from memory when they go away.
struct WipedBytes {
  Bytes bytes;
  ~WipedBytes() { wipe(); }
  void wipe() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
  }
};

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

[[noreturn]] void throw_errno(int err) { throw io_error(std::strerror(err)); }

// Opens `file` for reading without waiting on a pipe (a pipe's open would block until someone
// writes to it); answers the descriptor and whether it is a regular file.
int open_for_reading(const fs::path& file, bool& regular) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw_errno(errno);
  struct stat info {};
  regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  return fd;
}

// The whole content of the regular file `file`; anything else (a pipe, a device) is not a backup.
Bytes read_whole_file(const fs::path& file) {
  bool regular = false;
  const int fd = open_for_reading(file, regular);
  if (!regular) {
    ::close(fd);
    throw invalid_input(kNotEncryptedBackup);
  }
  Bytes bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<std::uint8_t, 1 << 16> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw_errno(err);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  ::close(fd);
  return bytes;
}

// A folder only this user can enter, made fresh (whatever an interrupted run left under its name
// is removed first) and removed with its contents when the object goes away.
class PrivateFolder {
 public:
  explicit PrivateFolder(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (::mkdir(path_.c_str(), 0700) != 0) throw_errno(errno);
    made_ = true;
    ::chmod(path_.c_str(), 0700);
  }
  ~PrivateFolder() {
    if (!made_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool made_ = false;
};

fs::path with_extension(const fs::path& target, std::string_view extension) {
  fs::path p = target;
  p.replace_extension(extension);
  return p;
}

}  // namespace

void check_backup_password(std::string_view password) {
  if (text::count_chars(password) < kMinBackupPasswordChars) {
    throw invalid_input(fmt::format("a senha precisa ter pelo menos {} caracteres", kMinBackupPasswordChars));
  }
}

Bytes encrypt_backup(const Bytes& plain, std::string_view password) {
  if (plain.size() > kMaxPlainBytes) throw cannot_encrypt();
  Bytes out(kEncryptedHeaderBytes + plain.size() + kTagBytes);
  std::memcpy(out.data(), kEncryptedMagic.data(), kEncryptedMagic.size());
  std::uint8_t* salt = out.data() + kEncryptedMagic.size();
  std::uint8_t* nonce = salt + kSaltBytes;
  std::uint8_t* cipher = out.data() + kEncryptedHeaderBytes;
  if (RAND_bytes(salt, static_cast<int>(kSaltBytes + kNonceBytes)) != 1) throw cannot_encrypt();

  bool derived = false;
  const Key key(password, salt, derived);
  if (!derived) throw cannot_encrypt();
  CipherContext ctx;
  if (ctx.get() == nullptr || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1) {
    throw cannot_encrypt();
  }
  std::size_t done = 0;
  while (done < plain.size()) {
    const std::size_t slice = std::min(kSliceBytes, plain.size() - done);
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), cipher + done, &written, plain.data() + done, static_cast<int>(slice)) != 1 ||
        static_cast<std::size_t>(written) != slice) {
      throw cannot_encrypt();
    }
    done += slice;
  }
  int tail = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), cipher + done, &tail) != 1 || tail != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), cipher + plain.size()) != 1) {
    throw cannot_encrypt();
  }
  return out;
}

Bytes decrypt_backup(const Bytes& file, std::string_view password) {
  if (file.size() < kEncryptedHeaderBytes + 1 ||
      std::memcmp(file.data(), kEncryptedMagic.data(), kEncryptedMagic.size()) != 0) {
    throw invalid_input(kNotEncryptedBackup);
  }
  // The remainder after the nonce must at least hold the tag.
  if (file.size() - kEncryptedHeaderBytes < kTagBytes) throw invalid_input(kWrongPasswordOrDamaged);
  const std::uint8_t* salt = file.data() + kEncryptedMagic.size();
  const std::uint8_t* nonce = salt + kSaltBytes;
  const std::uint8_t* cipher = file.data() + kEncryptedHeaderBytes;
  const std::size_t cipher_size = file.size() - kEncryptedHeaderBytes - kTagBytes;
  std::array<std::uint8_t, kTagBytes> tag{};
  std::memcpy(tag.data(), cipher + cipher_size, kTagBytes);

  bool derived = false;
  const Key key(password, salt, derived);
  CipherContext ctx;
  if (!derived || ctx.get() == nullptr ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1) {
    throw invalid_input(kWrongPasswordOrDamaged);
  }
  WipedBytes plain;
  plain.bytes.resize(cipher_size);
  std::size_t done = 0;
  while (done < cipher_size) {
    const std::size_t slice = std::min(kSliceBytes, cipher_size - done);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), plain.bytes.data() + done, &written, cipher + done, static_cast<int>(slice)) !=
            1 ||
        static_cast<std::size_t>(written) != slice) {
      throw invalid_input(kWrongPasswordOrDamaged);
    }
    done += slice;
  }
  // The tag is compared in constant time by the final step.
  std::uint8_t last[16];
  int tail = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), last, &tail) != 1) {
    throw invalid_input(kWrongPasswordOrDamaged);
  }
  return std::exchange(plain.bytes, {});
}

fs::path save_encrypted_backup(db::Db& db, const fs::path& work_dir, const fs::path& target,
                               std::string_view password) {
  check_backup_password(password);
  // Moving the encrypted file over the database in use (or its log, or any file the program keeps
  // beside it, the private folder of the plain copy included) would destroy what it holds.
  check_chosen_backup_target(target, db.path());

  // The plain copy never goes next to the target (often a synced or removable folder): it stays in
  // a private folder beside the database itself and is gone when this function returns.
  const PrivateFolder private_folder(work_dir / kPlainCopyFolderName);
  fs::path plain_name = target.filename();
  if (plain_name.empty()) plain_name = "backup";
  const fs::path plain_path = private_folder.path() / with_extension(plain_name, "claro");
  export_database_copy(db, plain_path);
  ::chmod(plain_path.c_str(), 0600);

  Bytes encrypted;
  {
    WipedBytes plain{read_whole_file(plain_path)};
    remove_quietly(plain_path);
    encrypted = encrypt_backup(plain.bytes, password);
  }

  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw io_error(ec.message());
  }
  location::write_chosen_file(target, std::string_view(reinterpret_cast<const char*>(encrypted.data()), encrypted.size()),
                              "caminho do backup inválido");
  return target;
}

bool is_encrypted_backup(const fs::path& file) {
  bool regular = false;
  const int fd = open_for_reading(file, regular);
  if (!regular) {
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (folder) throw_errno(EISDIR);
    return false;
  }
  char head[6];
  ssize_t n = 0;
  do {
    n = ::read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  const int err = errno;
  ::close(fd);
  if (n < 0) throw_errno(err);
  return static_cast<std::size_t>(n) == kEncryptedMagic.size() &&
         std::memcmp(head, kEncryptedMagic.data(), kEncryptedMagic.size()) == 0;
}

PreparedRestore prepare_encrypted_restore(const fs::path& data_dir, const fs::path& file, std::string_view password) {
  WipedBytes plain;
  {
    const Bytes encrypted = read_whole_file(file);
    plain.bytes = decrypt_backup(encrypted, password);
  }
  return prepare_restore_of_bytes(data_dir, plain.bytes);
}

RestoreResult decrypt_and_restore_backup(db::Db& db, const fs::path& data_dir, const fs::path& db_path,
                                         const fs::path& file, std::string_view password) {
  (void)db_path;
  check_restore_allowed(db);
  const PreparedRestore prepared = prepare_encrypted_restore(data_dir, file, password);
  return finish_restore(db, data_dir, prepared);
}

}  // namespace valmora::backup
