// Receipt attachments driven end to end through the command layer.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;

// The largest size accepted, in bytes: a file of exactly this size is stored, and one byte more is
// refused.
constexpr std::int64_t kLimit = 10485760;
// The messages are compared word for word with the service's replies, so a change to the service's
// wording must be made here too.
constexpr auto kTooLarge = "o arquivo passa de 10 MB; reduza a foto ou o PDF e tente de novo";
constexpr auto kCannotRead = "não foi possível ler o arquivo escolhido";
constexpr auto kNotRegular = "erro de arquivo: o caminho não é um arquivo comum";

// Build the expected error from a code and a message, to compare with what invoke_error answers.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }
ApiError io(std::string_view message) { return ApiError{"IO_ERROR", std::string(message)}; }

// Creates a category and answers its id.
std::string make_category(Invoker& app, const std::string& name, const std::string& kind) {
  // create_category answers the whole list, so the new category is found by name and kind. If two
  // share both, the first one listed is taken.
  for (const auto& c : app.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
    if (c["name"] == name && c["kind"] == kind) return c["id"].get<std::string>();
  }
  // Marks the test as failed but lets it go on, with an empty id.
  ADD_FAILURE() << "categoria ausente: " << name;
  return {};
}

std::string read_text(const fs::path& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for the length of a test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied out, because the pointer from getenv may not survive the setenv that
    // follows.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again rather than left empty, so the environment
    // ends as it began.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Changes only the current value. The destructor still restores the value saved at construction.
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }

 private:
  // Only the pointer is kept, so the caller's string must outlive the object, as the literals used
  // here do.
  const char* name_;
  std::optional<std::string> old_;
};

class AttachmentCommands : public ::testing::Test {
 protected:
  // Each test starts with a family, one account and one confirmed expense, whose id entry_ holds.
  // The attachments are added to that expense.
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
    const auto accounts = app_.invoke(
        "create_account",
        {{"input", {{"name", "Conta"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    // Only one account exists, so it is the first in the answered list.
    const std::string account = accounts["accounts"][0]["id"].get<std::string>();
    entry_ = app_.invoke("create_transaction", {{"input",
                                                 {{"type", "expense"},
                                                  {"description", "Mercado"},
                                                  {"amount", 1000},
                                                  {"date", "2025-03-01"},
                                                  {"accountId", account},
                                                  {"status", "confirmed"},
                                                  {"categoryId", make_category(app_, "Mercado", "expense")}}}})["id"]
                 .get<std::string>();
  }

  // A file named `name` in the test's folder with `size` bytes (zeros) or the given text.
  fs::path file(const std::string& name, std::int64_t size) {
    // An empty file is made and then resized, so the zeros come from resize_file instead of being
    // written through a stream.
    const fs::path path = files_.path() / name;
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
    return path;
  }
  fs::path file(const std::string& name, const std::string& content) {
    const fs::path path = files_.path() / name;
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  json add(const fs::path& path, const std::string& entry = {}) {
    // An empty entry means the fixture's own expense.
    return app_.invoke("add_attachment", {{"transactionId", entry.empty() ? entry_ : entry}, {"path", path.string()}});
  }
  ApiError add_error(const fs::path& path) {
    return app_.invoke_error("add_attachment", {{"transactionId", entry_}, {"path", path.string()}});
  }

  // Each test gets a freshly migrated database, and a folder of its own for the files it adds.
  Invoker app_{db::open_migrated_temp_db()};
  db::TempDir files_;
  std::string entry_;
};

TEST_F(AttachmentCommands, SizeLimits) {
  // A file of exactly the limit is accepted. The reply holds the stored size and the type taken
  // from the .jpg name.
  const json list = add(file("grande.jpg", kLimit));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["size"], kLimit);
  EXPECT_EQ(list[0]["mime"], "image/jpeg");

  // One byte more is refused by its size alone: the file, unreadable here, is never opened.
  const fs::path over = file("maior.jpg", kLimit + 1);
  ::chmod(over.c_str(), 0);
  EXPECT_EQ(add_error(over), io(kTooLarge));

  // An empty file is an input error (INVALID_INPUT), not a file error (IO_ERROR).
  EXPECT_EQ(add_error(file("vazio.pdf", 0)), invalid("o arquivo está vazio"));
  EXPECT_EQ(add_error(files_.path() / "nao-existe.pdf"), io(kCannotRead));
  fs::create_directory(files_.path() / "pasta");
  // A folder is refused as not a regular file instead of being read.
  EXPECT_EQ(add_error(files_.path() / "pasta"), io(kNotRegular));
  // A name holding NUL would be read only up to it: another file, under another name.
  const fs::path real = file("recibo.pdf", "conteudo");
  // Building the string with a length of 5 keeps the NUL inside the path. Up to the NUL it names
  // recibo.pdf, which exists, yet the add is refused as unreadable.
  EXPECT_EQ(add_error(real.string() + std::string("\0.jpg", 5)), io(kCannotRead));
  // Only the file at the limit was stored; every refusal left the list as it was.
  EXPECT_EQ(app_.invoke("list_attachments", {{"transactionId", entry_}}).size(), 1u);
}

// A named pipe never ends: attaching one is refused at once, without opening it, so nothing
// waits for a writer that never comes (the command would hold the database meanwhile).
TEST_F(AttachmentCommands, ANamedPipeIsRefusedWithoutWaiting) {
  const fs::path fifo = files_.path() / "recibo.pdf";
  // The test asserts on mkfifo because the rest of the test means nothing if the pipe was not
  // made.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(add_error(fifo), io(kNotRegular));
  // A link to the pipe is the pipe.
  const fs::path link = files_.path() / "link.pdf";
  fs::create_symlink(fifo, link);
  EXPECT_EQ(add_error(link), io(kNotRegular));
  // Both refusals must come within two seconds, where opening the pipe to read would block until a
  // writer came.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // Neither refusal stored anything.
  EXPECT_TRUE(app_.invoke("list_attachments", {{"transactionId", entry_}}).empty());
}

TEST_F(AttachmentCommands, NamesAndTypes) {
  // These names test type detection: an upper-case extension, a name equal to an extension with no
  // dot, a name with no extension, and spaces around a name.
  add(file("X.PDF", "a"));
  add(file("pdf", "b"));
  add(file("recibo", "c"));
  add(file(" nota.png ", "d"));
  // A name of only spaces is empty once trimmed, so it is refused.
  EXPECT_EQ(add_error(file("   ", "e")), invalid("o arquivo precisa de um nome"));

  const json list = app_.invoke("list_attachments", {{"transactionId", entry_}});
  ASSERT_EQ(list.size(), 4u);
  std::map<std::string, std::string> mime;
  for (const auto& a : list) mime[a["fileName"].get<std::string>()] = a["mime"].get<std::string>();
  // The case of the extension is ignored. A bare "pdf" counts as PDF, no extension gives
  // application/octet-stream, and the surrounding spaces are trimmed from the stored name.
  EXPECT_EQ(mime, (std::map<std::string, std::string>{{"X.PDF", "application/pdf"},
                                                      {"pdf", "application/pdf"},
                                                      {"recibo", "application/octet-stream"},
                                                      {"nota.png", "image/png"}}));

  // Keys in byte order, as the interface reads them.
  const auto reply = app_.invoke_text("list_attachments", R"({"transactionId":")" + entry_ + R"("})");
  // rfind at position 0 tests whether the text starts with this, so the first object must open
  // with createdAt, the smallest key in byte order.
  EXPECT_EQ(reply.json.rfind(R"([{"createdAt":")", 0), 0u) << reply.json;
  // fileName must be followed directly by id, so no key sorts between them.
  EXPECT_NE(reply.json.find(R"(","fileName":"X.PDF","id":")"), std::string::npos) << reply.json;
}

TEST_F(AttachmentCommands, EntriesOfTheFamilyOnly) {
  // Listing by an unknown entry id is NOT_FOUND.
  EXPECT_EQ(app_.invoke_error("list_attachments", {{"transactionId", "nenhum"}}), missing("lançamento não encontrado"));
  // The entry is checked before the content.
  EXPECT_EQ(app_.invoke_error("add_attachment", {{"transactionId", "nenhum"}, {"path", file("v", 0).string()}}),
            missing("lançamento não encontrado"));

  db::Db& db = app_.db();
  // The second family's rows are written straight into the tables, so they exist without being
  // reachable through the commands of the family in use.
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2999-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
          "VALUES ('acc-2', 'fam-2', 'Deles', 'checking', '2025-01-01')");
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
          "VALUES ('tx-2', 'fam-2', 'expense', 'deles', 100, '2025-03-01', 'acc-2')");
  // x'00' is a one-byte blob, matching the size of 1.
  db.exec("INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) "
          "VALUES ('att-2', 'tx-2', 'deles.pdf', 'application/pdf', 1, x'00')");
  // The other family's entry and attachment answer NOT_FOUND, just like ids that don't exist.
  EXPECT_EQ(app_.invoke_error("list_attachments", {{"transactionId", "tx-2"}}), missing("lançamento não encontrado"));
  EXPECT_EQ(app_.invoke_error("delete_attachment", {{"id", "att-2"}}), missing("comprovante não encontrado"));
  EXPECT_EQ(app_.invoke_error("open_attachment", {{"id", "att-2"}}), missing("comprovante não encontrado"));
  // The usage counts the whole database.
  EXPECT_EQ(app_.invoke("attachments_usage"), json::array({1, 1}));
}

TEST_F(AttachmentCommands, UsageAndDelete) {
  // Usage takes no real arguments: none, an empty array, or an object with an unknown key all
  // answer alike.
  EXPECT_EQ(app_.invoke("attachments_usage"), json::array({0, 0}));
  EXPECT_EQ(app_.invoke("attachments_usage", json::array()), json::array({0, 0}));
  add(file("a.pdf", "12345"));
  const json list = add(file("b.pdf", "123"));
  // Two files, and 5 + 3 = 8 bytes.
  EXPECT_EQ(app_.invoke("attachments_usage", {{"qualquer", 1}}), json::array({2, 8}));

  // Both ids are taken from the list that the second add answered.
  const std::string first = list[0]["id"].get<std::string>();
  const std::string second = list[1]["id"].get<std::string>();
  // Each delete answers the list that remains: one attachment, then none.
  EXPECT_EQ(app_.invoke("delete_attachment", {{"id", first}}).size(), 1u);
  EXPECT_EQ(app_.invoke("delete_attachment", {{"id", second}}), json::array());
  // Deleting the same attachment again is NOT_FOUND.
  EXPECT_EQ(app_.invoke_error("delete_attachment", {{"id", second}}), missing("comprovante não encontrado"));
  EXPECT_EQ(app_.invoke("attachments_usage"), json::array({0, 0}));
}

// The real launcher, with a stand-in for xdg-open on PATH that records its arguments, and the
// private folder placed in a test folder through XDG_RUNTIME_DIR.
TEST_F(AttachmentCommands, OpenHandsThePrivateCopyToTheDefaultApplication) {
  const fs::path bin = files_.path() / "bin";
  const fs::path runtime = files_.path() / "run";
  fs::create_directories(bin);
  fs::create_directories(runtime);
  const fs::path received = files_.path() / "recebido";
  // The script writes its argument count and first argument to a .tmp file, then moves it into
  // place, so the wait below never reads a half-written file.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" << received.string()
                                  << ".tmp'\n/bin/mv '" << received.string() << ".tmp' '" << received.string()
                                  << "'\n";
  // Gives the owner read, write and execute, enough to run the script.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // PATH holds only the script's folder, so the launcher can find no other xdg-open.
  ScopedEnv path("PATH", bin.string());
  ScopedEnv xdg_runtime("XDG_RUNTIME_DIR", runtime.string());

  const json list = add(file("nota.pdf", "%PDF"));
  const std::string id = list[0]["id"].get<std::string>();
  // The stored name is changed to one holding ':' and '/', to see how the copy's file name is made
  // safe.
  app_.db().exec("UPDATE attachments SET file_name = 'nota: 1/2.pdf' WHERE id = ?1", id);
  EXPECT_TRUE(app_.invoke("open_attachment", {{"id", id}}).is_null());

  // The copy is named with the first 8 characters of the id, a hyphen, then the stored name with
  // ':' and '/' each turned into '_' and the space kept.
  const fs::path copy = runtime / "valmora-comprovantes" / (id.substr(0, 8) + "-nota_ 1_2.pdf");
  EXPECT_EQ(read_text(copy), "%PDF");
  struct stat st {};
  ASSERT_EQ(::stat(copy.parent_path().c_str(), &st), 0);
  // Only the owner may use the folder (0700) or read and write the copy (0600).
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The launcher may finish after open_attachment returns, so the test waits up to 200 × 20 ms = 4
  // s for the script's record.
  for (int i = 0; i < 200 && !fs::exists(received); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The script saw exactly one argument: the full path of the copy.
  EXPECT_EQ(read_text(received), "1\n" + copy.string());

  // PATH now points at a folder that doesn't exist, so no xdg-open is found and the open fails
  // with IO_ERROR.
  path.set((files_.path() / "vazia").string());
  EXPECT_EQ(app_.invoke_error("open_attachment", {{"id", id}}), io("não foi possível abrir o comprovante"));
}

}  // namespace
}  // namespace valmora::commands
