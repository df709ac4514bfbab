/*
 * Runs the plain-backup functions against a real migrated database in a temporary data folder. The
 * tests cover naming and collision suffixes per kind, retention by modification time, the
 * newest-first listing, copying to a second folder, exporting to a chosen path, refusal of the
 * live database and of the program's own files, and cleanup of interrupted work. BackupTest opens
 * the database and seeds one settings row. FullDisk adds bulk rows and a file-size limit so copies
 * cannot finish. Temporaries still held through location::HeldTemp mark work in progress, which
 * cleanup must spare; released ones mark interrupted work.
 */
#include "core/src/backup/backups.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/src/db/migrations.h"
#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/location/chosen_file.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::backup {
namespace {

namespace fs = std::filesystem;

using testing::expect_error;
using testing::names_in;
using testing::read;
using testing::set_age;
using testing::write;

// A stand-in backup: only files that begin like a database count for retention.
const std::string kLooksLikeADatabase = std::string("SQLite format 3\0", 16) + "x";

class BackupTest : public ::testing::Test {
 protected:
  // Fixing TZ and calling tzset makes local-time names and the modified_at text the same on every
  // machine; the listing test relies on the three-hour offset behind UTC.
  void SetUp() override {
    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
    // The live database is valmora.db in the temporary folder; the refusal tests build the file
    // and its -wal and -shm companions from that name.
    db_.emplace(db::Db::open(dir_.path() / "valmora.db"));
    // Migrations create the settings table and the _migrations table that validate_database_file
    // requires; the one row lets BackupIsACompleteCopy read data back from a copy.
    db::run_migrations(*db_);
    db_->exec("INSERT INTO settings (key, value) VALUES (?1, ?2)", "theme", "dark");
  }
  fs::path data() const { return dir_.path(); }

  // Declared before db_ so that, with members destroyed in reverse order, the connection closes
  // before the folder is removed.
  db::TempDir dir_;
  // Optional so the connection can be opened in SetUp, after the temporary folder exists.
  std::optional<db::Db> db_;
};

TEST_F(BackupTest, FoldersOfTheKinds) {
  EXPECT_EQ(backup_folder(data(), BackupKind::Manual), data() / "backups");
  EXPECT_EQ(backup_folder(data(), BackupKind::Automatic), data() / "backups" / "auto");
  EXPECT_EQ(backup_folder(data(), BackupKind::PreMigration), data() / "backups" / "pre-migration");
  EXPECT_EQ(backup_folder(data(), BackupKind::PreRestore), data() / "backups" / "pre-restore");
}

TEST_F(BackupTest, NamesAndCollisionSuffixes) {
  const auto manual = backup_folder(data(), BackupKind::Manual);
  const auto first = create_backup(*db_, manual, BackupKind::Manual);
  const auto second = create_backup(*db_, manual, BackupKind::Manual);
  const auto third = create_backup(*db_, manual, BackupKind::Manual);
  // The manual prefix "valmora-backup-" has 15 characters, so characters 15 to 24 are the
  // ten-character date; manual names have no time, so later backups of the same day take -2 and
  // -3.
  const std::string day = first.filename().string().substr(15, 10);
  EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(valmora-backup-\d{4}-\d{2}-\d{2}\.db)")));
  EXPECT_EQ(second.filename(), "valmora-backup-" + day + "-2.db");
  EXPECT_EQ(third.filename(), "valmora-backup-" + day + "-3.db");
  // Throws unless the suffixed copy is a sound database too.
  validate_database_file(third);

  // An automatic backup in an empty folder carries the date and time alone; one whose name is
  // taken carries "-2". Files already named for every second of the next minute make the clash
  // certain however slow the machine is.
  const auto autos = backup_folder(data(), BackupKind::Automatic);
  const auto lone = create_backup(*db_, autos, BackupKind::Automatic);
  EXPECT_TRUE(std::regex_match(lone.filename().string(), std::regex(R"(valmora-auto-\d{4}-\d{2}-\d{2}_\d{6}\.db)")));
  // Removed so the folder holds only the files written below.
  fs::remove(lone);
  std::set<std::string> taken;
  const std::time_t now = std::time(nullptr);
  // From one second before to sixty after gives 62 taken names, so whatever second create_backup
  // reads for its stamp, the bare name is already there.
  for (std::time_t t = now - 1; t <= now + 60; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    const std::string stem = std::string("valmora-auto-") + stamp;
    // The content need not be a database; only the name has to clash.
    write(autos / (stem + ".db"), "ocupado");
    taken.insert(stem);
  }
  const auto clashed = create_backup(*db_, autos, BackupKind::Automatic).filename().string();
  ASSERT_TRUE(std::regex_match(clashed, std::regex(R"(valmora-auto-\d{4}-\d{2}-\d{2}_\d{6}-2\.db)"))) << clashed;
  // Dropping the last five characters, "-2.db", leaves the stem, which must be one of the names
  // written above.
  EXPECT_TRUE(taken.count(clashed.substr(0, clashed.size() - 5))) << clashed;

  // Schema version 8 appears as "v8-" right after the pre-migration prefix.
  const auto pre = create_backup(*db_, backup_folder(data(), BackupKind::PreMigration), BackupKind::PreMigration, 8);
  EXPECT_TRUE(std::regex_match(pre.filename().string(),
                               std::regex(R"(valmora-pre-migration-v8-\d{4}-\d{2}-\d{2}_\d{6}\.db)")));
  const auto restore = create_backup(*db_, backup_folder(data(), BackupKind::PreRestore), BackupKind::PreRestore);
  // rfind at position 0 only tests that the name starts with the prefix.
  EXPECT_EQ(restore.filename().string().rfind("valmora-pre-restore-", 0), 0u);
}

TEST_F(BackupTest, BackupIsACompleteCopy) {
  const auto file = create_backup(*db_, backup_folder(data(), BackupKind::Manual), BackupKind::Manual);
  // Opening the backup as an ordinary database and reading the schema version and the seeded row
  // shows that both schema and data were copied.
  auto copy = db::Db::open(file);
  EXPECT_EQ(db::schema_version(copy), db::kSchemaVersion);
  EXPECT_EQ(copy.query_one("SELECT value FROM settings WHERE key = 'theme'", [](db::Row r) { return r.text(0); }),
            "dark");
}

TEST_F(BackupTest, PruneKeepsTheNewestOfTheKindOnly) {
  const auto autos = backup_folder(data(), BackupKind::Automatic);
  fs::create_directories(autos);
  // Ages 10 to 50 make a file older the smaller i is; with keep 3 the first and second files go,
  // reported newest first.
  for (int i = 1; i <= 5; ++i) {
    const auto file = autos / ("valmora-auto-2024-01-0" + std::to_string(i) + "_120000.db");
    write(file, kLooksLikeADatabase);
    set_age(file, i * 10);
  }
  // An upper-case extension and content that is not a database keep this file out of the kind,
  // although it is the newest.
  write(autos / "valmora-auto-2024-01-09_120000.DB", "capital letters");
  set_age(autos / "valmora-auto-2024-01-09_120000.DB", 0);
  // A name without the kind's prefix is never a candidate.
  write(autos / "outro.db", "not ours");
  set_age(autos / "outro.db", 0);
  // A directory with a matching name is skipped, because only files count.
  fs::create_directories(autos / "valmora-auto-pasta.db");

  const auto removed = prune_backups(autos, BackupKind::Automatic, 3);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].filename(), "valmora-auto-2024-01-02_120000.db");
  EXPECT_EQ(removed[1].filename(), "valmora-auto-2024-01-01_120000.db");
  EXPECT_EQ(names_in(autos), (std::vector<std::string>{"outro.db", "valmora-auto-2024-01-03_120000.db",
                                                      "valmora-auto-2024-01-04_120000.db",
                                                      "valmora-auto-2024-01-05_120000.db",
                                                      "valmora-auto-2024-01-09_120000.DB", "valmora-auto-pasta.db"}));

  // Equal times: the greater path counts as newer.
  set_age(autos / "valmora-auto-2024-01-03_120000.db", 100);
  // Files 03 and 04 now share age 100 and 05 has 50. With keep 1 the tie goes to the greater path,
  // 04, so 03 and then 05 are removed.
  set_age(autos / "valmora-auto-2024-01-04_120000.db", 100);
  EXPECT_EQ(prune_backups(autos, BackupKind::Automatic, 1),
            (std::vector<fs::path>{autos / "valmora-auto-2024-01-03_120000.db",
                                   autos / "valmora-auto-2024-01-05_120000.db"}));

  // Another kind's files are not touched, a keep of 0 removes every file of the kind.
  EXPECT_TRUE(prune_backups(autos, BackupKind::Manual, 0).empty());
  // Only file 04 of the kind remains at this point, so keep 0 removes exactly one.
  EXPECT_EQ(prune_backups(autos, BackupKind::Automatic, 0).size(), 1u);
  EXPECT_TRUE(prune_backups(data() / "nao-existe", BackupKind::Automatic, 1).empty());
}

TEST_F(BackupTest, ListingInterleavesKindsByTimeThenName) {
  // Before any backup the backups folder does not exist, and the listing is empty.
  EXPECT_TRUE(list_backup_files(data()).empty());

  const auto manual = backup_folder(data(), BackupKind::Manual);
  const auto autos = backup_folder(data(), BackupKind::Automatic);
  const auto pre = backup_folder(data(), BackupKind::PreMigration);
  fs::create_directories(autos);
  fs::create_directories(pre);
  // Each age is also the file's length in bytes, so size_bytes can be checked against it.
  const struct {
    fs::path file;
    int age;
  } files[] = {
      {manual / "valmora-backup-2024-01-01.db", 30},
      {autos / "valmora-auto-2024-01-02_100000.db", 50},
      {pre / "valmora-pre-migration-v11-2024-01-03_100000.db", 10},
      {autos / "valmora-auto-a.db", 40},
      {autos / "valmora-auto-b.db", 40},
  };
  for (const auto& f : files) {
    write(f.file, std::string(static_cast<std::size_t>(f.age), 'x'));
    set_age(f.file, f.age);
  }
  // Neither a .txt file nor an upper-case .DB extension is listed.
  write(manual / "notas.txt", "ignored");
  write(autos / "valmora-auto-c.DB", "ignored");

  const auto entries = list_backup_files(data());
  std::vector<std::string> order;
  for (const auto& e : entries) order.push_back(e.file_name + " " + std::string(kind_name(e.kind)));
  // Ordered by time: age 50 first, then the two of age 40 with b before a by the greater name,
  // then 30 and 10. Kinds interleave because the sort ignores the folder.
  EXPECT_EQ(order, (std::vector<std::string>{"valmora-auto-2024-01-02_100000.db automatic", "valmora-auto-b.db automatic",
                                             "valmora-auto-a.db automatic", "valmora-backup-2024-01-01.db manual",
                                             "valmora-pre-migration-v11-2024-01-03_100000.db preMigration"}));
  EXPECT_EQ(entries[0].path, autos / "valmora-auto-2024-01-02_100000.db");
  EXPECT_EQ(entries[0].size_bytes, 50u);
  // 1700000050 s is 2023-11-14T22:14:10Z, 19:14:10 in São Paulo.
  EXPECT_EQ(entries[0].modified_at, "2023-11-14T19:14:10");
}

TEST_F(BackupTest, CopyToFolderThenPrune) {
  db::TempDir copies;
  const auto made = create_backup(*db_, backup_folder(data(), BackupKind::Automatic), BackupKind::Automatic);
  // Ages 1 to 3 make these older than the fresh copy, so keep 2 leaves the copy and the third old
  // file.
  for (int i = 1; i <= 3; ++i) {
    const auto old = copies.path() / ("valmora-auto-2020-01-0" + std::to_string(i) + "_000000.db");
    write(old, kLooksLikeADatabase);
    set_age(old, i);
  }
  const auto copy = copy_backup_to_folder(made, copies.path(), 2);
  EXPECT_EQ(copy, copies.path() / made.filename());
  validate_database_file(copy);
  EXPECT_EQ(names_in(copies.path()),
            (std::vector<std::string>{"valmora-auto-2020-01-03_000000.db", made.filename().string()}));

  // A folder that vanished is refused before anything is written, and the source backup stays.
  expect_error([&] { copy_backup_to_folder(made, copies.path() / "apagada", 2); }, ErrorKind::InvalidInput,
               "a pasta da cópia não existe mais");
  EXPECT_TRUE(fs::exists(made));
  // A missing source fails as a file error, and no temporary such as partial_path's
  // nao-existe.parcial remains.
  expect_error([&] { copy_backup_to_folder(data() / "nao-existe.db", copies.path(), 2); }, ErrorKind::IoError);
  EXPECT_FALSE(fs::exists(copies.path() / "nao-existe.parcial"));

  // A link or a named pipe under the copy's name in the user's folder is not replaced, and a file
  // of the user's under the old temporary name stays as it is.
  const auto before = names_in(copies.path());
  // A user's file under the copy's stem with the .parcial extension; the last copy below must
  // leave it untouched.
  write(copies.path() / (made.stem().string() + ".parcial"), "do usuário");
  for (const auto& [name, make] : std::vector<std::pair<std::string, std::function<void(const fs::path&)>>>{
           {"link", [&](const fs::path& p) { fs::create_symlink(data() / "valmora.db", p); }},
           {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
       }) {
    // Each case gets its own folder holding only the link or pipe under the copy's name.
    const fs::path other = data() / ("outra-" + name);
    fs::create_directories(other);
    const fs::path copy = other / made.filename();
    make(copy);
    // The copy refuses to replace a non-regular file and leaves nothing else in that folder.
    expect_error([&] { copy_backup_to_folder(made, other, 2); }, ErrorKind::IoError,
                 "erro de arquivo: o caminho não é um arquivo comum");
    EXPECT_EQ(names_in(other), std::vector<std::string>{made.filename().string()}) << name;
  }
  // This copy replaces the earlier one of the same name in the folder.
  copy_backup_to_folder(made, copies.path(), 2);
  EXPECT_EQ(read(copies.path() / (made.stem().string() + ".parcial")), "do usuário");
}

TEST_F(BackupTest, ExportCreatesFoldersAndReplacesOnlyAfterTheCheck) {
  // Two missing folder levels are created before the copy is written.
  const auto target = data() / "fora" / "dentro" / "copia.db";
  EXPECT_EQ(export_database_copy(*db_, target), target);
  validate_database_file(target);
  // After success no temporary copia.parcial remains.
  EXPECT_FALSE(fs::exists(data() / "fora" / "dentro" / "copia.parcial"));

  // A file of the user's under the name of a fixed temporary stays as it is: the copy is made
  // under a fresh name of its own.
  write(target, "velho");
  // The export replaces the stale target and leaves the user's copia.parcial as it is.
  write(data() / "fora" / "dentro" / "copia.parcial", "do usuário");
  export_database_copy(*db_, target);
  validate_database_file(target);
  EXPECT_EQ(names_in(data() / "fora" / "dentro"), (std::vector<std::string>{"copia.db", "copia.parcial"}));
  EXPECT_EQ(read(data() / "fora" / "dentro" / "copia.parcial"), "do usuário");
  // The replaced target ends with owner read and write only.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Only a plain file is replaced: a named pipe there stays, and nothing is left beside it.
  const auto pipe = data() / "fora" / "fila.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  expect_error([&] { export_database_copy(*db_, pipe); }, ErrorKind::IoError,
               "erro de arquivo: o caminho não é um arquivo comum");
  // symlink_status reports the pipe itself.
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
  // Only the two entries that existed before remain, so no temporary was left beside the pipe.
  EXPECT_EQ(names_in(data() / "fora"), (std::vector<std::string>{"dentro", "fila.db"}));

  // A target without an extension is accepted too.
  const auto bare = data() / "sem-extensao";
  export_database_copy(*db_, bare);
  validate_database_file(bare);
}

TEST_F(BackupTest, ExportRefusesTheDatabaseInUse) {
  // A link to the live database must be refused like the file itself.
  fs::create_symlink(data() / "valmora.db", data() / "atalho.db");
  // All five paths name the live database: the file, two companions, a path through ".." and the
  // link.
  const fs::path targets[] = {
      data() / "valmora.db",
      data() / "valmora.db-wal",
      data() / "valmora.db-shm",
      data() / "backups" / ".." / "valmora.db",
      data() / "atalho.db",
  };
  // Comparing the size before and after shows nothing was written into the live database.
  const auto before = fs::file_size(data() / "valmora.db");
  for (const auto& target : targets) {
    expect_error([&] { export_database_copy(*db_, target); }, ErrorKind::InvalidInput,
                 "esse é o próprio banco em uso; escolha um arquivo de backup");
  }
  EXPECT_EQ(fs::file_size(data() / "valmora.db"), before);
  EXPECT_FALSE(fs::exists(data() / "valmora.parcial"));
  // Not even the backups folder of the ".." path is created, so the check runs before any folder
  // is made.
  EXPECT_FALSE(fs::exists(data() / "backups"));
  EXPECT_EQ(db::schema_version(*db_), db::kSchemaVersion);
}

TEST_F(BackupTest, ValidateRefusesWhatIsNotOurDatabase) {
  // Plain text does not open as a database at all, which gives DbError rather than Integrity.
  write(data() / "texto.db", "isto não é um banco de dados, só um texto qualquer com tamanho suficiente.....");
  expect_error([&] { validate_database_file(data() / "texto.db"); }, ErrorKind::DbError);

  {
    // A real SQLite file without a _migrations table passes the integrity check but is not this
    // program's.
    auto other = db::Db::open(data() / "outro.db");
    other.exec_script("CREATE TABLE t (x INTEGER);");
  }
  // The thrown text puts the integrity-check prefix before the message.
  expect_error([&] { validate_database_file(data() / "outro.db"); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");
  // The read-only open fails and does not create the missing file.
  expect_error([&] { validate_database_file(data() / "nao-existe.db"); }, ErrorKind::DbError);
  EXPECT_FALSE(fs::exists(data() / "nao-existe.db"));
}

// Writes fail past `bytes` while the object lives, as on a full disk (EFBIG instead of ENOSPC,
// SIGXFSZ ignored); the limit is lifted again before anything else runs.
class WriteLimit {
 public:
  explicit WriteLimit(rlim_t bytes) {
    // Ignoring SIGXFSZ turns an over-limit write into a failed call instead of ending the process;
    // the old handler and limit are saved for the destructor.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    // Only the soft limit changes, so the destructor can raise it back to the saved value.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~WriteLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  // Not copyable, so the limit is restored exactly once.
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

class FullDisk : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    // Big enough that no copy fits under the limit below.
    db::Transaction fill(*db_);
    for (int i = 0; i < 200; ++i) {
      db_->exec("INSERT INTO settings (key, value) VALUES (?1, ?2)", "enchimento" + std::to_string(i),
                std::string(2000, 'x'));
    }
    fill.commit();
  }
  // An automatic backup as the exit step makes it: the copy, then the pruning.
  void exit_backup(std::size_t keep) {
    // When create_backup throws, prune_backups never runs, and that keeps the good backups through
    // a full disk.
    const auto folder = backup_folder(data(), BackupKind::Automatic);
    create_backup(*db_, folder, BackupKind::Automatic);
    prune_backups(folder, BackupKind::Automatic, keep);
  }
  std::vector<std::string> listed() {
    // Names across all kinds, for comparing counts.
    std::vector<std::string> names;
    for (const auto& entry : list_backup_files(data())) names.push_back(entry.file_name);
    return names;
  }
  static constexpr rlim_t kSmallDisk = 64 * 1024;
};

TEST_F(FullDisk, FailedBackupsLeaveNoFileAndRetentionKeepsTheGoodOnes) {
  const auto autos = backup_folder(data(), BackupKind::Automatic);
  std::vector<fs::path> made;
  // Each listing repeats earlier paths, so only new ones are appended; three distinct backups are
  // expected even when two share a second, by the collision suffix.
  for (int i = 0; i < 3; ++i) {
    exit_backup(3);
    for (const auto& entry : list_backup_files(data())) {
      if (std::find(made.begin(), made.end(), entry.path) == made.end()) made.push_back(entry.path);
    }
  }
  ASSERT_EQ(made.size(), 3u);
  // Ages 1 to 3 make made[0] the oldest for the final pruning.
  for (std::size_t i = 0; i < made.size(); ++i) set_age(made[i], static_cast<std::time_t>(i + 1));
  const auto good = names_in(autos);

  // Three failures in a row, none of which may push a good backup out.
  for (int i = 0; i < 3; ++i) {
    {
      // The limit lives only for this block, so the checks after it run with room.
      WriteLimit full(kSmallDisk);
      EXPECT_THROW(exit_backup(3), AppError);
    }
    EXPECT_EQ(names_in(autos), good) << "tentativa " << i;
    EXPECT_EQ(listed().size(), good.size());
  }
  // The other kinds fail the same way in their own folders.
  for (const auto& kind : {BackupKind::Manual, BackupKind::PreMigration, BackupKind::PreRestore}) {
    const auto folder = backup_folder(data(), kind);
    {
      WriteLimit full(kSmallDisk);
      EXPECT_THROW(create_backup(*db_, folder, kind), AppError);
    }
  }
  // Nothing at all stays behind, not even under the temporary name.
  for (const auto& entry : fs::recursive_directory_iterator(data() / "backups")) {
    // Only the good automatic backups may remain as files anywhere under backups.
    EXPECT_TRUE(entry.is_directory() || entry.path().parent_path() == autos) << entry.path();
  }
  EXPECT_EQ(listed().size(), good.size());
  EXPECT_EQ(names_in(autos), good);
  // The survivors still pass the full check.
  for (const auto& name : good) validate_database_file(autos / name);

  // With room again, the next good backup pushes out only the oldest good one.
  exit_backup(3);
  const auto after = listed();
  ASSERT_EQ(after.size(), 3u);
  // The fresh backup is the newest, so keep 3 drops made[0], the one of age 1.
  EXPECT_FALSE(fs::exists(made[0])) << "o mais antigo sai";
  EXPECT_TRUE(fs::exists(made[1]));
  EXPECT_TRUE(fs::exists(made[2]));
}

TEST_F(FullDisk, AFailedCopyLeavesTheChosenFileAsItWas) {
  db::TempDir chosen;
  // A target that already carries the temporary extension keeps its content until the copy is whole.
  for (const char* name : {"meu.db", "meu.parcial", "sem-extensao"}) {
    const fs::path target = chosen.path() / name;
    write(target, "o arquivo de antes");
    {
      WriteLimit full(kSmallDisk);
      EXPECT_THROW(export_database_copy(*db_, target), AppError) << name;
    }
    // The old content is intact, and no temporary is left beside it.
    EXPECT_EQ(testing::read(target), "o arquivo de antes") << name;
    EXPECT_EQ(names_in(chosen.path()).size(), 1u) << name;
    // With room again the same target is replaced and is still alone in the folder.
    EXPECT_EQ(export_database_copy(*db_, target), target);
    validate_database_file(target);
    EXPECT_EQ(names_in(chosen.path()).size(), 1u) << name;
    // Removed so each name starts in an empty folder.
    fs::remove(target);
  }
}

TEST_F(BackupTest, LeftoversOfAnInterruptedBackupGoAtStart) {
  const auto autos = backup_folder(data(), BackupKind::Automatic);
  const auto manual = backup_folder(data(), BackupKind::Manual);
  fs::create_directories(autos);
  // A finished automatic backup is kept.
  const auto kept = create_backup(*db_, autos, BackupKind::Automatic);
  // A kind's prefix with the .parcial extension counts as unfinished.
  write(autos / "valmora-auto-2025-01-01_000000.parcial", "meio backup");
  write(manual / "valmora-backup-2025-01-01.parcial", "meio backup");
  // The -journal companion of such a temporary goes with it.
  write(manual / "valmora-backup-2025-01-01.parcial-journal", "diário");
  // No kind prefix, so the user's file stays.
  write(manual / "meu-arquivo.parcial", "do usuário");
  // The plain files an interrupted encrypted save or restore leaves under the fixed names in the
  // data folder.
  fs::create_directories(data() / kPlainCopyFolderName);
  write(data() / kPlainCopyFolderName / "x.claro", "dados em claro");
  write(data() / kRestoringFileName, "dados em claro");

  remove_unfinished_backups(data());
  EXPECT_EQ(names_in(autos), std::vector<std::string>{kept.filename().string()});
  // The manual folder is backups itself, so its listing includes the auto subfolder.
  EXPECT_EQ(names_in(manual), (std::vector<std::string>{"auto", "meu-arquivo.parcial"}));
  EXPECT_FALSE(fs::exists(data() / kPlainCopyFolderName));
  EXPECT_FALSE(fs::exists(data() / kRestoringFileName));
}

// The program's temporaries in its own folders (a copy the user saved into the data folder, the
// private copy of a restore, a backup copied there) go at start; what another running copy of the
// program still writes, and a user's file named like one, stay.
TEST_F(BackupTest, TheProgramsTemporariesInItsOwnFoldersGoAtStart) {
  const auto manual = backup_folder(data(), BackupKind::Manual);
  fs::create_directories(manual);
  std::vector<fs::path> left;
  for (const fs::path& target : {data() / "minha-copia.db", data() / "restaurando.db", manual / "copia.db"}) {
    // Each HeldTemp is released at the end of its pass, which leaves its file as an interrupted
    // save would.
    const location::HeldTemp temp = location::create_temp_beside(target);
    write(temp.path(), "dados da família");
    left.push_back(temp.path());
  }
  // Still held during the cleanup, as by another running copy, so it must stay.
  const location::HeldTemp running = location::create_temp_beside(data() / "outra-copia.db");
  // A held file under a manual backup's temporary name is spared, although it matches the kind's
  // prefix.
  const location::HeldTemp backing_up = location::create_held_file(manual / "valmora-backup-2025-01-02.parcial");
  // Named like a temporary beside minha-copia.db but written directly, not created by the program,
  // so it stays.
  write(data() / "minha-copia.db.0123456789abcdef.parcial", "do usuário");

  remove_unfinished_backups(data());
  for (const auto& file : left) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_TRUE(fs::exists(backing_up.path()));
  EXPECT_EQ(read(data() / "minha-copia.db.0123456789abcdef.parcial"), "do usuário");
}

// Automatic backups never take a name twice, so a copy of one interrupted in the copy folder is
// removed by the next copy of any automatic backup there; temporaries of the user's own saves in
// that folder, and one still being written, stay.
TEST_F(BackupTest, TheNextCopyRemovesInterruptedCopiesOfAutomaticBackups) {
  db::TempDir copies;
  const auto made = create_backup(*db_, backup_folder(data(), BackupKind::Automatic), BackupKind::Automatic);
  fs::path interrupted;
  fs::path users_save;
  {
    // Both are released when the block ends. The one beside an automatic backup's name counts as
    // an interrupted copy; the one beside the user's own name does not.
    const location::HeldTemp copy = location::create_temp_beside(copies.path() / "valmora-auto-2020-01-01_000000.db");
    const location::HeldTemp save = location::create_temp_beside(copies.path() / "minha-copia.db");
    write(copy.path(), "dados da família");
    interrupted = copy.path();
    users_save = save.path();
  }
  // Held through the copy, so it is still being written and stays.
  const location::HeldTemp running = location::create_temp_beside(copies.path() / "valmora-auto-2020-01-02_000000.db");
  // A user's file named like such a temporary, which must survive.
  write(copies.path() / "valmora-auto-2020-01-01_000000.db.0123456789abcdef.parcial", "do usuário");

  copy_backup_to_folder(made, copies.path(), 2);
  EXPECT_FALSE(fs::exists(interrupted));
  EXPECT_TRUE(fs::exists(users_save));
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_EQ(read(copies.path() / "valmora-auto-2020-01-01_000000.db.0123456789abcdef.parcial"), "do usuário");
  validate_database_file(copies.path() / made.filename());
}

TEST_F(BackupTest, BackupsAreThisUsersAlone) {
  const auto file = create_backup(*db_, backup_folder(data(), BackupKind::Automatic), BackupKind::Automatic);
  // Backup files are owner read and write only, and the folders owner-only.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(data() / "backups").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(data() / "backups" / "auto").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(BackupTest, ChosenTargetsOutsideTheProgramsOwnFiles) {
  const fs::path db_file = data() / "valmora.db";
  db::TempDir elsewhere;
  // A path outside the data folder, or a new name inside its backups folder, passes.
  check_chosen_backup_target(elsewhere.path() / "copia.db", db_file);
  check_chosen_backup_target(data() / "backups" / "minha-copia.db", db_file);
  // A relative path is refused.
  expect_error([&] { check_chosen_backup_target("copia.db", db_file); }, ErrorKind::InvalidInput,
               "caminho do backup inválido");
  expect_error([&] { check_chosen_backup_target(data() / "valmora.db-wal", db_file); }, ErrorKind::InvalidInput,
               "esse é o próprio banco em uso; escolha um arquivo de backup");
  // The program's own files in the data folder, entries at any depth under the plain-copy folder,
  // and the lock file reached through "..".
  for (const fs::path& own : {data() / "valmora.lock", data() / "pasta-dos-dados.txt", data() / "abrir-mesmo-assim.txt",
                              data() / "restaurando.tmp.db", data() / "criptografando.tmp" / "x.vmcrypt",
                              data() / "criptografando.tmp" / "a" / "b.db", data() / "backups" / ".." / "valmora.lock"}) {
    expect_error([&] { check_chosen_backup_target(own, db_file); }, ErrorKind::InvalidInput,
                 "esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup");
  }
}

}  // namespace
}  // namespace valmora::backup
