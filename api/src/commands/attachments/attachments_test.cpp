// The file side of receipts: the type table, the copy's name, the private folder, writing the
// copy without following links and starting the default application.
#include "api/src/commands/attachments/attachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/src/error/app_error.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::api::attachments {
namespace {

namespace fs = std::filesystem;

// "recibo." has an empty part after the dot and "x.pdf " keeps its trailing space, so both fall to
// the default; "pdf" with no dot is looked up whole.
TEST(MimeForExtension, ByThePartAfterTheLastFullStop) {
  struct Case {
    const char* name;
    const char* mime;
  };
  constexpr Case cases[] = {
      {"nota.pdf", "application/pdf"},  {"X.PDF", "application/pdf"},     {"pdf", "application/pdf"},
      {"foto.JPeG", "image/jpeg"},      {"a.b.png", "image/png"},         {"recibo", "application/octet-stream"},
      {"recibo.", "application/octet-stream"}, {"x.heic", "image/heic"},  {"x.HTM", "text/html"},
      {"x.xml", "application/xml"},     {"x.txt", "text/plain"},          {"x.pdf ", "application/octet-stream"},
      {"x.webp", "image/webp"},         {"x.gif", "image/gif"},           {"x.zip", "application/octet-stream"},
  };
  // Streaming the name makes a failing case report which input it was.
  for (const auto& c : cases) EXPECT_EQ(mime_for_extension(c.name), c.mime) << c.name;
}

TEST(CopyFileName, ReplacesTheNineCharacters) {
  // Only the first 8 characters of the id are kept, and each of the nine characters becomes "_".
  EXPECT_EQ(copy_file_name("0190abcd-1234-7000-8000-000000000000", R"(a\b/c:d*e?f"g<h>i|j.pdf)"),
            "0190abcd-a_b_c_d_e_f_g_h_i_j.pdf");
  // An id shorter than 8 characters is kept whole, and non-ASCII bytes pass through unchanged.
  EXPECT_EQ(copy_file_name("abc", "nota fiscal ção.png"), "abc-nota fiscal ção.png");
}

// Sets an environment variable for the length of a test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is saved before changing anything so the destructor can put it back; an empty
  // optional unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Nested guards on the same name restore correctly because inner ones are destroyed first.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrivateCopyFolder, PrefersTheRuntimeFolderThenTheCache) {
  // The four blocks follow private_copy_folder's order of preference.
  db::TempDir dir;
  {
    // A real temporary folder, since the runtime folder is used only when it is a directory.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    EXPECT_EQ(private_copy_folder(), dir.path() / "valmora-comprovantes");
  }
  {
    // A relative runtime folder is skipped; the cache folder is not checked for existence.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "relativo");
    ScopedEnv cache("XDG_CACHE_HOME", "/cache");
    EXPECT_EQ(private_copy_folder(), fs::path("/cache/valmora/comprovantes"));
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    // With only HOME set, ".cache" is added under it.
    ScopedEnv home("HOME", "/home/ana");
    EXPECT_EQ(private_copy_folder(), fs::path("/home/ana/.cache/valmora/comprovantes"));
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    // With none of the three set, no place is known and an IoError is expected.
    ScopedEnv home("HOME", std::nullopt);
    try {
      (void)private_copy_folder();
      FAIL() << "expected an error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::IoError);
      EXPECT_EQ(e.message(), "não foi possível preparar a pasta temporária");
    }
  }
}

std::string read_text(const fs::path& path) {
  // Reads bytes as they are; a missing file gives the empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  // lstat reports a link itself rather than its target, letting tests tell a link from a regular
  // file.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

class OpenAttachment : public testing::LedgerFixture {
 protected:
  db::TempDir files;
  // Two levels below the temporary folder, so opening must create parents.
  fs::path folder = files.path() / "privada" / "comprovantes";
  std::vector<fs::path> launched;
  // Records every path handed over and answers true, as a launcher that started.
  Launcher record = [this](const fs::path& p) {
    launched.push_back(p);
    return true;
  };

  // Attaches `content` under `name` to a new entry of the family; answers the attachment id.
  std::string attach(const std::string& name, const std::string& content) {
    // Each call makes a new entry, on an account named after `name`.
    const std::string entry = raw_entry("expense", 1000, "2025-03-01", account("Conta " + name));
    const fs::path source = files.path() / "origem";
    // The source is always "origem", overwritten on each call.
    std::ofstream(source, std::ios::binary) << content;
    add_attachment(db, entry, source);
    const std::string id = db.query_one("SELECT id FROM attachments WHERE transaction_id = ?1",
                                        [](const db::Row& r) { return r.text(0); }, entry)
                               .value();
    // The stored name is set afterwards so it can hold "/" and ":", which a real file name cannot.
    db.exec("UPDATE attachments SET file_name = ?1 WHERE id = ?2", name, id);
    return id;
  }

  void expect_io(const std::function<void()>& call, std::string_view message) {
    try {
      call();
      // Reached only when the call threw nothing; exceptions other than AppError pass through.
      ADD_FAILURE() << "expected " << message;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::IoError);
      EXPECT_EQ(e.message(), message);
    }
  }
};

TEST_F(OpenAttachment, WritesAPrivateCopyAndHandsItsPathOver) {
  // Here "/" and ":" in the stored name become "_" in the copy's name.
  const std::string id = attach("nota 1/2: março.pdf", "%PDF-conteúdo");
  open_attachment(db, id, folder, record);

  const fs::path expected = folder / (id.substr(0, 8) + "-nota 1_2_ março.pdf");
  ASSERT_EQ(launched, std::vector<fs::path>{expected});
  EXPECT_EQ(read_text(expected), "%PDF-conteúdo");
  EXPECT_EQ(mode_of(folder) & 0777, 0700u);
  EXPECT_TRUE(S_ISREG(mode_of(expected)));
  EXPECT_EQ(mode_of(expected) & 0777, 0600u);

  // Again: the copy is replaced and nothing else is left in the folder.
  open_attachment(db, id, folder, record);
  // Exactly one entry shows the temporary ".parcial" file was renamed away and the earlier copy
  // replaced.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(launched.size(), 2u);
}

TEST_F(OpenAttachment, FollowsNoLinks) {
  const std::string id = attach("nota.pdf", "novo");
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  const fs::path outside = files.path() / "fora.txt";
  std::ofstream(outside) << "intocado";
  const fs::path target = folder / (id.substr(0, 8) + "-nota.pdf");
  // A link planted at the copy's final name, pointing outside the folder.
  fs::create_symlink(outside, target);

  open_attachment(db, id, folder, record);
  // The rename replaces the link itself, so the file it pointed to keeps its text.
  EXPECT_EQ(read_text(outside), "intocado");
  EXPECT_TRUE(S_ISREG(mode_of(target)));
  EXPECT_EQ(read_text(target), "novo");
  EXPECT_EQ(mode_of(folder) & 0777, 0700u);  // narrowed

  // A folder that is a link is refused.
  const fs::path linked = files.path() / "atalho";
  fs::create_directory_symlink(folder, linked);
  // The folder is opened with O_NOFOLLOW, so a link in its place fails.
  expect_io([&] { open_attachment(db, id, linked, record); }, "não foi possível preparar a pasta temporária");
}

TEST_F(OpenAttachment, Failures) {
  const std::string id = attach("nota.pdf", "x");
  expect_io([&] { open_attachment(db, id, folder, [](const fs::path&) { return false; }); },
            "não foi possível abrir o comprovante");
  // A folder whose place is taken by a file.
  std::ofstream(files.path() / "arquivo") << "x";
  // mkdir meets EEXIST, then the O_DIRECTORY open fails on the plain file.
  expect_io([&] { open_attachment(db, id, files.path() / "arquivo", record); },
            "não foi possível preparar a pasta temporária");
  // A stored name too long for the file system.
  db.exec("UPDATE attachments SET file_name = ?1 WHERE id = ?2", std::string(300, 'a'), id);
  // The copy name is 9 + 300 characters, beyond the usual name limit, so writing the copy fails
  // before any launch.
  expect_io([&] { open_attachment(db, id, folder, record); }, "não foi possível gravar a cópia para abrir");
  // The first call used its own launcher, so `record` was never called.
  EXPECT_TRUE(launched.empty());

  try {
    open_attachment(db, "nenhum", folder, record);
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    EXPECT_EQ(e.message(), "comprovante não encontrado");
  }
}

// A stand-in for xdg-open on PATH that writes how many arguments it got and the first one.
TEST(LaunchDefaultApplication, StartsXdgOpenWithOneArgument) {
  db::TempDir dir;
  const fs::path script = dir.file("xdg-open");
  const fs::path out = dir.file("recebido");
  // Writing to ".tmp" and then moving it lets the polling below never read a half-written file.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" << out.string() << ".tmp'\n/bin/mv '"
                        << out.string() << ".tmp' '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // PATH holds only the script's folder, which is why the script calls mv by full path.
  ScopedEnv path("PATH", dir.path().string());

  // Spaces, ";" and "$(id)" arriving as one argument, with a count of 1, show no shell split or
  // ran it.
  const fs::path file = "/tmp/pasta com espaço/nota; rm -rf x $(id).pdf";
  ASSERT_TRUE(launch_default_application(file));
  // Waits up to 200 × 20 ms = 4 s for the detached script.
  for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_text(out), "1\n" + file.string());

  ScopedEnv nowhere("PATH", dir.file("vazia").string());
  // posix_spawnp finds no xdg-open on this PATH, so the call answers false.
  EXPECT_FALSE(launch_default_application(file));
}

}  // namespace
}  // namespace valmora::api::attachments
