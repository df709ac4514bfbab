#include "api/src/commands/attachments/attachments.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <thread>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/location/data_folder.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::api::attachments {

namespace fs = std::filesystem;

namespace {

constexpr auto kTransactionExists = R"sql(
SELECT EXISTS (SELECT 1 FROM transactions WHERE id = ?1 AND family_id = ?2))sql";

constexpr auto kLoadAttachments = R"sql(
SELECT id, transaction_id, file_name, mime, size, created_at FROM attachments WHERE transaction_id = ?1
ORDER BY created_at, id)sql";

constexpr auto kInsertAttachment = R"sql(
INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";

constexpr auto kAttachmentContent = R"sql(
SELECT x.file_name, x.content FROM attachments x JOIN transactions t ON t.id = x.transaction_id
WHERE x.id = ?1 AND t.family_id = ?2)sql";

constexpr auto kAttachmentEntry = R"sql(
SELECT x.transaction_id FROM attachments x JOIN transactions t ON t.id = x.transaction_id
WHERE x.id = ?1 AND t.family_id = ?2)sql";

constexpr auto kDeleteAttachment = R"sql(DELETE FROM attachments WHERE id = ?1)sql";

constexpr auto kUsage = R"sql(SELECT COUNT(*), COALESCE(SUM(size), 0) FROM attachments)sql";

constexpr std::string_view kNotRegularFile = "o caminho não é um arquivo comum";
constexpr std::string_view kCannotRead = "não foi possível ler o arquivo escolhido";
constexpr std::string_view kTooLarge = "o arquivo passa de 10 MB; reduza a foto ou o PDF e tente de novo";
constexpr std::string_view kFolderFailed = "não foi possível preparar a pasta temporária";
constexpr std::string_view kCopyFailed = "não foi possível gravar a cópia para abrir";
constexpr std::string_view kLaunchFailed = "não foi possível abrir o comprovante";
constexpr std::string_view kAttachmentNotFound = "comprovante não encontrado";

struct MimeRow {
  std::string_view extension;
  std::string_view mime;
};
constexpr MimeRow kMimes[] = {
    {"pdf", "application/pdf"}, {"png", "image/png"},   {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},       {"webp", "image/webp"}, {"heic", "image/heic"},     {"txt", "text/plain"},
    {"xml", "application/xml"}, {"htm", "text/html"},   {"html", "text/html"},
};

[[noreturn]] void fail_io(std::string_view text) { throw AppError(ErrorKind::IoError, std::string(text)); }

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and answers whether closing succeeded.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The file's own name: the last component of the path when there is one and it is valid text.
std::string own_file_name(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !location::is_valid_utf8(name)) return "comprovante";
  return name;
}

// Reads at most `limit` + 1 bytes, so that a file grown after its metadata was read still cannot
// fill the memory. Opened without waiting and checked again once open, so that a named pipe or a
// device put in the file's place cannot hold the reading. Nothing when the file cannot be opened
// or read, or is no longer a regular file.
std::optional<db::Blob> read_bounded(const fs::path& path, std::int64_t limit) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.ok()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  db::Blob content;
  const auto cap = static_cast<std::size_t>(limit) + 1;
  std::uint8_t buffer[64 * 1024];
  while (content.size() < cap) {
    const std::size_t want = std::min(sizeof buffer, cap - content.size());
    const ssize_t got = ::read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    content.insert(content.end(), buffer, buffer + got);
  }
  return content;
}

bool write_all(int fd, const db::Blob& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the folder (and its parents) when missing, then opens it without following a link and
// checks that it belongs to this user, narrowing its mode to 0700. Answers the open folder.
int open_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail_io(kFolderFailed);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail_io(kFolderFailed);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    fail_io(kFolderFailed);
  }
  return fd;
}

// Writes `content` as `name` inside the open folder: a fresh file (O_CREAT | O_EXCL | O_NOFOLLOW,
// mode 0600) under a temporary name, then renamed over the final name, which replaces an
// earlier copy (or anything planted there) without following it.
void write_private_copy(int dir, const std::string& name, const db::Blob& content) {
  const std::string temp = "." + ids::new_uuid_v7() + ".parcial";
  Fd out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) fail_io(kCopyFailed);
  const bool written = write_all(out.get(), content) && ::fchmod(out.get(), 0600) == 0;
  int failure = written ? 0 : errno;
  const bool closed = out.close();
  if (!closed && failure == 0) failure = errno;
  if (!closed || !written || ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    // A full disk is told as every other write of a file tells it.
    if (failure == ENOSPC) throw io_error(std::strerror(ENOSPC));
    fail_io(kCopyFailed);
  }
}

std::optional<fs::path> absolute_env_folder(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::string_view mime_for_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  const std::string_view part = dot == std::string_view::npos ? file_name : file_name.substr(dot + 1);
  std::string lower(part);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const MimeRow& m : kMimes) {
    if (m.extension == lower) return m.mime;
  }
  return "application/octet-stream";
}

void ensure_transaction_exists(db::Db& db, const std::string& transaction_id) {
  const std::string family_id = services::current_family_id(db);
  if (db.query_int(kTransactionExists, transaction_id, family_id).value_or(0) == 0) {
    throw not_found("lançamento não encontrado");
  }
}

std::vector<AttachmentInfo> load_attachments(db::Db& db, const std::string& transaction_id) {
  ensure_transaction_exists(db, transaction_id);
  std::vector<AttachmentInfo> out;
  db.query(
      kLoadAttachments,
      [&](const db::Row& r) {
        out.push_back(AttachmentInfo{r.text(0), r.text(1), r.text(2), r.text(3), r.int64(4), r.text(5)});
      },
      transaction_id);
  return out;
}

ChosenReceipt read_receipt_file(const fs::path& path) {
  // The system would read the name only up to a NUL: another file than the one named.
  if (path.native().find('\0') != std::string::npos) fail_io(kCannotRead);
  ChosenReceipt receipt;
  receipt.own_name = own_file_name(path);

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail_io(kCannotRead);
  // A named pipe or a device never ends: it is refused before anything is opened.
  if (!S_ISREG(st.st_mode)) throw io_error(kNotRegularFile);
  if (static_cast<std::int64_t>(st.st_size) > kMaxAttachmentBytes) fail_io(kTooLarge);
  auto content = read_bounded(path, kMaxAttachmentBytes);
  if (!content) fail_io(kCannotRead);
  receipt.content = std::move(*content);
  return receipt;
}

std::vector<AttachmentInfo> store_receipt(db::Db& db, const std::string& transaction_id, const ChosenReceipt& receipt) {
  ensure_transaction_exists(db, transaction_id);
  const std::string name = text::trim(receipt.own_name);
  if (name.empty()) throw invalid_input("o arquivo precisa de um nome");
  if (receipt.content.empty()) throw invalid_input("o arquivo está vazio");
  if (static_cast<std::int64_t>(receipt.content.size()) > kMaxAttachmentBytes) throw invalid_input(kTooLarge);

  db.exec(kInsertAttachment, ids::new_uuid_v7(), transaction_id, name, mime_for_extension(name),
          static_cast<std::int64_t>(receipt.content.size()), receipt.content);
  return load_attachments(db, transaction_id);
}

std::vector<AttachmentInfo> add_attachment(db::Db& db, const std::string& transaction_id, const fs::path& path) {
  return store_receipt(db, transaction_id, read_receipt_file(path));
}

std::string copy_file_name(std::string_view id, std::string_view file_name) {
  std::string out(id.substr(0, 8));
  out += '-';
  for (const char c : file_name) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        out += '_';
        break;
      default:
        out += c;
    }
  }
  return out;
}

fs::path private_copy_folder() {
  if (const auto runtime = absolute_env_folder("XDG_RUNTIME_DIR")) {
    std::error_code ec;
    if (fs::is_directory(*runtime, ec)) return *runtime / "valmora-comprovantes";
  }
  if (const auto cache = absolute_env_folder("XDG_CACHE_HOME")) return *cache / "valmora" / "comprovantes";
  if (const auto home = absolute_env_folder("HOME")) return *home / ".cache" / "valmora" / "comprovantes";
  fail_io(kFolderFailed);
}

namespace {

struct StoredAttachment {
  std::string file_name;
  db::Blob content;
};

StoredAttachment load_stored_attachment(db::Db& db, const std::string& id) {
  const std::string family_id = services::current_family_id(db);
  auto stored = db.query_one(
      kAttachmentContent, [](const db::Row& r) { return StoredAttachment{r.text(0), r.blob(1)}; }, id, family_id);
  if (!stored) throw not_found(kAttachmentNotFound);
  return std::move(*stored);
}

void copy_and_launch(const std::string& id, const StoredAttachment& stored, const fs::path& folder,
                     const Launcher& launch) {
  const Fd dir(open_private_folder(folder));
  const std::string name = copy_file_name(id, stored.file_name);
  write_private_copy(dir.get(), name, stored.content);
  if (!launch(folder / name)) fail_io(kLaunchFailed);
}

}  // namespace

void open_attachment(db::Db& db, const std::string& id, const fs::path& folder, const Launcher& launch) {
  copy_and_launch(id, load_stored_attachment(db, id), folder, launch);
}

void open_attachment(db::Db& db, const std::string& id, const Launcher& launch) {
  const StoredAttachment stored = load_stored_attachment(db, id);
  copy_and_launch(id, stored, private_copy_folder(), launch);
}

bool launch_default_application(const fs::path& path) {
  const std::string file = path.string();
  char program[] = "xdg-open";
  std::vector<char> argument(file.begin(), file.end());
  argument.push_back('\0');
  char* argv[] = {program, argument.data(), nullptr};
  // The viewer gets no descriptor of ours beyond the standard three (database, sockets).
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  // The viewer is not waited for; its exit is collected so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::vector<AttachmentInfo> delete_attachment(db::Db& db, const std::string& id) {
  const std::string family_id = services::current_family_id(db);
  const auto transaction_id =
      db.query_one(kAttachmentEntry, [](const db::Row& r) { return r.text(0); }, id, family_id);
  if (!transaction_id) throw not_found(kAttachmentNotFound);
  db.exec(kDeleteAttachment, id);
  return load_attachments(db, *transaction_id);
}

AttachmentsUsage attachments_usage(db::Db& db) {
  return db
      .query_one(kUsage, [](const db::Row& r) { return AttachmentsUsage{r.int64(0), r.int64(1)}; })
      .value_or(AttachmentsUsage{});
}

}  // namespace valmora::api::attachments
