// Writing at a path the user chose: only a plain file is ever replaced, the temporary file has a
// fresh name of its own, and nothing is left behind when the writing fails.
#include "core/src/location/chosen_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::location {
namespace {

namespace fs = std::filesystem;

std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return std::to_string(static_cast<int>(e.kind())) + " " + e.message();
  }
  return "no error";
}

using testing::names_in;
using testing::read;
using testing::write;

constexpr auto kRelative = "caminho do arquivo inválido";

TEST(WriteChosenFile, ReplacesAPlainFileThroughAFreshPrivateTemporary) {
  db::TempDir dir;
  const fs::path target = dir.file("lancamentos.csv");
  write(target, "antigo");
  // The user's own files under the names a fixed temporary would take stay as they are.
  write(dir.file("lancamentos.parcial"), "do usuário");
  write(dir.file("lancamentos.csv.parcial"), "também do usuário");
  const auto before = names_in(dir.path());

  const mode_t old_mask = ::umask(0);
  write_chosen_file(target, "novo conteúdo", kRelative);
  write_chosen_file(dir.file("novo.csv"), "", kRelative);
  ::umask(old_mask);

  EXPECT_EQ(read(target), "novo conteúdo");
  EXPECT_EQ(read(dir.file("lancamentos.parcial")), "do usuário");
  EXPECT_EQ(read(dir.file("lancamentos.csv.parcial")), "também do usuário");
  auto after = before;
  after.push_back("novo.csv");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(names_in(dir.path()), after);
  for (const char* name : {"lancamentos.csv", "novo.csv"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

// What sits at the target and is not a plain file is never replaced: a named pipe, a device, a
// socket, a link (to a file or to nothing) or a folder.
TEST(WriteChosenFile, RefusesEveryTargetThatIsNotAPlainFile) {
  db::TempDir dir;
  write(dir.file("alvo-real.txt"), "intacto");
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;
    const char* refusal;
  };
  const std::string not_plain = "1 erro de arquivo: o caminho não é um arquivo comum";
  const Case cases[] = {
      {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, not_plain.c_str()},
      {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0; },
       not_plain.c_str()},
      {"link-to-file", [&](const fs::path& p) { return ::symlink(dir.file("alvo-real.txt").c_str(), p.c_str()) == 0; },
       not_plain.c_str()},
      {"dangling-link", [&](const fs::path& p) { return ::symlink(dir.file("nada").c_str(), p.c_str()) == 0; },
       not_plain.c_str()},
      {"socket",
       [](const fs::path& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un where{};
         where.sun_family = AF_UNIX;
         std::snprintf(where.sun_path, sizeof where.sun_path, "%s", p.c_str());
         const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
         ::close(fd);
         return made;
       },
       not_plain.c_str()},
      {"folder", [](const fs::path& p) { return ::mkdir(p.c_str(), 0700) == 0; }, "1 erro de arquivo: é uma pasta"},
  };
  for (const auto& c : cases) {
    const fs::path target = dir.file(c.name);
    if (!c.make(target)) {
      ADD_FAILURE() << "could not make " << c.name;
      continue;
    }
    const auto kind = fs::symlink_status(target).type();
    const auto before = names_in(dir.path());
    EXPECT_EQ(error_of([&] { check_chosen_target(target, kRelative); }), c.refusal) << c.name;
    EXPECT_EQ(error_of([&] { write_chosen_file(target, "x", kRelative); }), c.refusal) << c.name;
    EXPECT_EQ(fs::symlink_status(target).type(), kind) << c.name;
    EXPECT_EQ(names_in(dir.path()), before) << c.name;
  }
  EXPECT_EQ(read(dir.file("alvo-real.txt")), "intacto");

  // One that appears between the check and the move is still not replaced.
  const fs::path late = dir.file("tardio");
  const HeldTemp temp = create_temp_beside(late);
  ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { move_over_target(temp.path(), late); }), not_plain);
  EXPECT_FALSE(fs::exists(temp.path()));
  EXPECT_EQ(fs::symlink_status(late).type(), fs::file_type::fifo);
}

// What an interrupted save left beside its target (its temporary, with the family's data, and the
// database library's journal of it) goes at the next save to that target. A user's file that only
// looks like one, a link, another target's temporary and one that a running save still holds stay.
TEST(WriteChosenFile, TheNextSaveRemovesWhatAnInterruptedOneLeft) {
  db::TempDir dir;
  const fs::path target = dir.file("copia.db");
  const HeldTemp running = create_temp_beside(target);
  fs::path left;
  fs::path other;
  fs::path link;
  {
    const HeldTemp interrupted = create_temp_beside(target);
    const HeldTemp of_other = create_temp_beside(dir.file("outra.db"));
    const HeldTemp replaced = create_temp_beside(target);
    left = interrupted.path();
    other = of_other.path();
    link = replaced.path();
  }  // as after a kill: the files stay, nobody holds them
  EXPECT_EQ(left.filename().string().size(), std::string("copia.db.").size() + 16 + std::string(".parcial").size());
  write(left, "dados da família");
  write(left.string() + "-journal", "diário");
  fs::remove(link);
  fs::create_symlink(dir.file("alvo"), link);
  const char* lookalikes[] = {"copia.db.0123456789abcdef.parcial", "copia.db.0123456789ABCDEF.parcial",
                              "copia.db.parcial", "copia.db.0123456789abcdef.parcial-journal"};
  for (const char* name : lookalikes) write(dir.file(name), "do usuário");

  write_chosen_file(target, "novo", kRelative);
  EXPECT_EQ(read(target), "novo");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(left.string() + "-journal"));
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_symlink(link));
  for (const char* name : lookalikes) EXPECT_EQ(read(dir.file(name)), "do usuário") << name;

  // The clean-up of a whole folder takes every name, and still leaves what is held.
  remove_leftover_temporaries_in(dir.path());
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(running.path()));
  for (const char* name : lookalikes) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}

TEST(WriteChosenFile, RefusesARelativePath) {
  EXPECT_EQ(error_of([] { write_chosen_file("relativo.csv", "x", kRelative); }), std::string("6 ") + kRelative);
  EXPECT_EQ(error_of([] { check_chosen_target("./a/b.xlsx", "outro texto"); }), "6 outro texto");
  EXPECT_FALSE(fs::exists("relativo.csv"));
}

// A disk that fills up while writing (here: the largest file the process may write) leaves the
// target as it was and no temporary file beside it.
TEST(WriteChosenFile, AFullDiskLeavesNothingBehind) {
  db::TempDir dir;
  const fs::path target = dir.file("dre.xlsx");
  write(target, "antigo");
  const auto before = names_in(dir.path());

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string result = error_of([&] { write_chosen_file(target, std::string(100000, 'x'), kRelative); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(result, "1 erro de arquivo: o arquivo ficou grande demais");
  EXPECT_EQ(read(target), "antigo");
  EXPECT_EQ(names_in(dir.path()), before);
  // A missing folder is told in Portuguese, and nothing is created.
  EXPECT_EQ(error_of([&] { write_chosen_file(dir.file("falta/x.csv"), "a", kRelative); }),
            "1 erro de arquivo: arquivo ou pasta não encontrado");
  EXPECT_FALSE(fs::exists(dir.file("falta")));
}

}  // namespace
}  // namespace valmora::location
