// Every command that writes a file where the user chose (backup copies and exports): only an
// absolute path, only over a plain file, through a fresh temporary of its own, readable by this
// user only.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;

// Checks the commands that write a file at a path the user chose, through one table of writers
// giving each command's argument builder and its message for a relative path. The first test
// places a fifo, a device node, a symlink or a folder at the target and expects a refusal that
// changes neither the target's type nor the folder's names, plus a refusal of a relative path. The
// second replaces a plain file and checks that a same-folder .parcial file keeps its content, that
// no other name is left and that the new file has mode 0600. read and names_in supply the bytes
// and folder names these comparisons use.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A set, so the comparison ignores directory order while any leftover temporary shows up as an
// extra name.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class SaveTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  }

  // The four commands, each writing at `path`.
  struct Writer {
    const char* command;
    std::function<json(const std::string&)> args;
    // Backups and exports word the relative-path refusal differently, so each writer carries its
    // own INVALID_INPUT message.
    const char* relative_refusal;
  };
  std::vector<Writer> writers() const {
    return {
        {"save_backup_copy", [](const std::string& p) { return json{{"path", p}}; }, "caminho do backup inválido"},
        {"save_encrypted_backup", [](const std::string& p) { return json{{"path", p}, {"password", "senha-longa-1"}}; },
         "caminho do backup inválido"},
        {"export_transactions",
         [](const std::string& p) {
           // Each builder adds only what its command needs besides the path, with fixed dates so
           // the command has a definite range or year.
           return json{{"filter", {{"from", "2025-01-01"}, {"to", "2025-12-31"}}}, {"format", "csv"}, {"path", p}};
         },
         "caminho do arquivo inválido"},
        {"export_annual_statement",
         [](const std::string& p) { return json{{"year", 2025}, {"path", p}, {"today", "2025-06-30"}}; },
         "caminho do arquivo inválido"},
    };
  }

  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(SaveTargets, OnlyAPlainFileIsReplaced) {
  const fs::path real = dir_.file("real.txt");
  // real is the symlink's destination; its content is checked at the end to show no writer wrote
  // through the link.
  std::ofstream(real) << "intacto";
  const ApiError not_plain{"IO_ERROR", "erro de arquivo: o caminho não é um arquivo comum"};
  struct Kind {
    const char* name;
    std::function<bool(const fs::path&)> make;
    ApiError refusal;
  };
  // The fifo, device and symlink share one refusal, while a folder gets its own message.
  const Kind kinds[] = {
      {"fila", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, not_plain},
      {"dispositivo", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; },
       not_plain},
      {"atalho", [&](const fs::path& p) { return ::symlink(real.c_str(), p.c_str()) == 0; }, not_plain},
      {"pasta", [](const fs::path& p) { return ::mkdir(p.c_str(), 0700) == 0; },
       ApiError{"IO_ERROR", "erro de arquivo: é uma pasta"}},
  };
  for (const auto& writer : writers()) {
    for (const auto& kind : kinds) {
      const fs::path target = dir_.file(std::string(writer.command) + "-" + kind.name);
      ASSERT_TRUE(kind.make(target)) << kind.name;
      // symlink_status inspects the link itself, so a symlink target is compared as a symlink and
      // not as the file it points to.
      const auto type = fs::symlink_status(target).type();
      const auto before = names_in(dir_.path());
      EXPECT_EQ(app_.invoke_error(writer.command, writer.args(target.string())), kind.refusal)
          << writer.command << " " << kind.name;
      EXPECT_EQ(fs::symlink_status(target).type(), type) << writer.command << " " << kind.name;
      // The same names before and after show the refused write left no temporary in the folder.
      EXPECT_EQ(names_in(dir_.path()), before) << writer.command << " " << kind.name;
    }
    EXPECT_EQ(app_.invoke_error(writer.command, writer.args("relativo.out")),
              (ApiError{"INVALID_INPUT", writer.relative_refusal}))
        << writer.command;
    // The relative path would resolve against the process's working directory, so that is where
    // nothing may appear.
    EXPECT_FALSE(fs::exists("relativo.out")) << writer.command;
  }
  EXPECT_EQ(read(real), "intacto");
}

// The user's own file under the name a fixed temporary would have taken stays as it was, no
// temporary stays behind, and the file written is readable by this user only.
TEST_F(SaveTargets, APlainFileIsReplacedThroughAFreshTemporary) {
  // With umask 022 a file created with default permissions would end up 0644, so a 0600 result
  // shows the writer sets the mode itself; the old mask is restored at the end.
  const mode_t old_mask = ::umask(022);
  for (const auto& writer : writers()) {
    const fs::path folder = dir_.file(writer.command);
    fs::create_directory(folder);
    const fs::path target = folder / "saida.dat";
    std::ofstream(target) << "antigo";
    // saida.parcial is a name a fixed temporary for saida.dat could take; the user's file there
    // must survive.
    std::ofstream(folder / "saida.parcial") << "do usuário";
    EXPECT_TRUE(app_.invoke_text(writer.command, writer.args(target.string()).dump()).ok) << writer.command;
    EXPECT_NE(read(target), "antigo") << writer.command;
    EXPECT_EQ(read(folder / "saida.parcial"), "do usuário") << writer.command;
    // Exactly these two names: no temporary stays after the replace.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"saida.dat", "saida.parcial"})) << writer.command;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Only permission bits are compared; 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << writer.command;
  }
  ::umask(old_mask);
}

}  // namespace
}  // namespace valmora::commands
