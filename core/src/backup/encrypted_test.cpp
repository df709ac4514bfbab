/*
 * Exercises the encrypted backup from the password rule down to restores. The free tests call
 * check_backup_password, encrypt_backup and decrypt_backup directly on bytes. The EncryptedBackup
 * fixture pairs a live temporary database, marked "atual", with a temporary folder standing for
 * the user's choice. Its save and restore wrap the real entry points with kPassword. Its
 * expect_no_plain_copy and expect_refused check what must be left behind. Tests write damaged,
 * truncated or odd files with write_bytes and read results back with read_bytes.
 */
#include "core/src/backup/encrypted.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/src/backup/backups.h"
#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::backup {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fifteen characters, so it passes the eight-character rule; used wherever a test does not care
// about the password.
constexpr auto kPassword = "senha-forte-123";

using testing::expect_error;
using testing::files_ending;
using testing::marker;
using testing::put_marker;

Bytes read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// An output-only binary stream truncates, so loops can rewrite one name such as
// "danificado.vmcrypt" case after case.
void write_bytes(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(BackupPassword, CountsCharactersNotBytes) {
  struct Case {
    std::string_view password;
    bool accepted;
  };
  // Each accented letter here takes two bytes in UTF-8, which is why "áááá" has eight bytes but
  // only four characters.
  constexpr Case cases[] = {
      {"1234567", false},                       // seven characters
      {"12345678", true},                       // eight
      {"ãéíóúçâê", true},                       // eight characters, sixteen bytes
      {"áááá", false},                          // eight bytes, four characters
      {"", false},        {"  espaço ", true},  // taken as typed, blanks count
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_NO_THROW(check_backup_password(c.password)) << c.password;
    } else {
      expect_error([&] { check_backup_password(c.password); }, ErrorKind::InvalidInput,
                   "a senha precisa ter pelo menos 8 caracteres");
    }
  }
}

TEST(EncryptedFormat, LayoutAndFreshSaltAndNonce) {
  const Bytes plain = text_bytes("conteúdo qualquer de um banco");
  const Bytes first = encrypt_backup(plain, kPassword);
  const Bytes second = encrypt_backup(plain, kPassword);
  // 50 is the 34-byte header (6 magic, 16 salt, 12 nonce) plus the 16-byte tag; GCM output is as
  // long as its input.
  ASSERT_EQ(first.size(), plain.size() + 50);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 6), "VMENC1");
  EXPECT_NE(first, second);
  // Bytes 6 to 33 are salt and nonce, both filled by one RAND_bytes call per encryption, so two
  // files of the same data differ there.
  EXPECT_NE(Bytes(first.begin() + 6, first.begin() + 34), Bytes(second.begin() + 6, second.begin() + 34));
  EXPECT_EQ(decrypt_backup(first, kPassword), plain);
  EXPECT_EQ(decrypt_backup(second, kPassword), plain);
  // Another password derives another key, so the tag check in EVP_DecryptFinal_ex fails.
  expect_error([&] { (void)decrypt_backup(first, "outra-senha"); }, ErrorKind::InvalidInput, kWrongPasswordOrDamaged);
  // The password is used as typed: no trimming.
  expect_error([&] { (void)decrypt_backup(first, std::string(kPassword) + " "); }, ErrorKind::InvalidInput,
               kWrongPasswordOrDamaged);
  // Nothing to encrypt still gives a file that opens.
  const Bytes empty = encrypt_backup({}, kPassword);
  EXPECT_EQ(empty.size(), 50u);
  // The 50-byte file passes both length checks of decrypt_backup: 50 is at least 35, and 16 bytes
  // remain for the tag.
  EXPECT_TRUE(decrypt_backup(empty, kPassword).empty());
}

// A live database with the marker "atual" in its data folder, and a folder chosen by the user.
class EncryptedBackup : public ::testing::Test {
 protected:
  // Tests read this marker back to tell whether a restore replaced the data.
  EncryptedBackup() { put_marker(live_.db, "atual"); }

  db::Db& db() { return live_.db; }
  const fs::path& data_dir() const { return live_.dir.path(); }
  fs::path db_path() const { return data_dir() / "valmora.db"; }
  // finish_restore makes this folder for its safety copy, so its absence shows that a refused
  // restore stopped before that step.
  fs::path pre_restore_dir() const { return backup_folder(data_dir(), BackupKind::PreRestore); }

  // The data folder is passed as work_dir, so the private plain-copy folder is made inside it.
  fs::path save(const fs::path& target, std::string_view password = kPassword) {
    return save_encrypted_backup(db(), data_dir(), target, password);
  }
  RestoreResult restore(const fs::path& file, std::string_view password = kPassword) {
    return decrypt_and_restore_backup(db(), data_dir(), db_path(), file, password);
  }
  // No plain copy is left anywhere the program writes.
  void expect_no_plain_copy() {
    // ".claro" is the extension save_encrypted_backup gives the plain copy; ".parcial" is the
    // extension of the unfinished target.
    EXPECT_TRUE(files_ending(data_dir(), ".claro").empty());
    EXPECT_TRUE(files_ending(chosen_.path(), ".claro").empty());
    EXPECT_TRUE(files_ending(chosen_.path(), ".parcial").empty());
    // This test expects the private plain-copy folder to be named "criptografando.tmp";
    // PrivateFolder removes it with its contents when save returns.
    EXPECT_FALSE(fs::exists(data_dir() / "criptografando.tmp"));
    EXPECT_FALSE(fs::exists(data_dir() / kRestoringFileName));
  }
  // A refused restore changes nothing and makes no safety copy.
  void expect_refused(const fs::path& file, std::string_view message, std::string_view password = kPassword) {
    // Refusals are thrown inside prepare_encrypted_restore, before finish_restore takes a safety
    // copy or touches the pages.
    expect_error([&] { restore(file, password); }, ErrorKind::InvalidInput, message);
    EXPECT_EQ(marker(db()), "atual");
    EXPECT_FALSE(fs::exists(pre_restore_dir()));
    EXPECT_FALSE(fs::exists(data_dir() / kRestoringFileName));
  }

  db::TempDb live_ = db::make_temp_db();
  db::TempDir chosen_;
};

TEST_F(EncryptedBackup, SavedFileIsThePlainCopyPlusFiftyBytesAndNothingPlainRemains) {
  const fs::path target = chosen_.file("meu backup.vmcrypt");
  EXPECT_EQ(save(target, "ãéíóúçâê"), target);

  // The comparison holds only while the database does not change between the save and this export.
  const fs::path plain = chosen_.file("comparar.db");
  export_database_copy(db(), plain);
  const Bytes file = read_bytes(target);
  EXPECT_EQ(file.size(), fs::file_size(plain) + 50);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "VMENC1");
  EXPECT_EQ(decrypt_backup(file, "ãéíóúçâê"), read_bytes(plain));
  EXPECT_TRUE(is_encrypted_backup(target));
  fs::remove(plain);
  expect_no_plain_copy();
}

TEST_F(EncryptedBackup, FailedSavesLeaveTheTargetAndNoPlainCopy) {
  const fs::path target = chosen_.file("anterior.vmcrypt");
  std::ofstream(target) << "arquivo anterior";

  // check_backup_password runs first in save_encrypted_backup, before any file is made.
  expect_error([&] { save(target, "1234567"); }, ErrorKind::InvalidInput,
               "a senha precisa ter pelo menos 8 caracteres");
  EXPECT_EQ(read_bytes(target), text_bytes("arquivo anterior"));

  // The move to the target fails: a folder stands under the target's name.
  const fs::path folder_target = chosen_.file("pasta.vmcrypt");
  fs::create_directories(folder_target / "dentro");
  // create_directories succeeds on the existing folder; it is write_chosen_file that fails, and
  // the folder's content stays.
  expect_error([&] { save(folder_target); }, ErrorKind::IoError);
  EXPECT_TRUE(fs::is_directory(folder_target / "dentro"));

  // The target's folder cannot be made: a file stands where a folder should be.
  expect_error([&] { save(chosen_.file("anterior.vmcrypt") / "dentro.vmcrypt"); }, ErrorKind::IoError);

  // check_chosen_backup_target runs before the private folder is made, so nothing is exported.
  expect_error([&] { save(db_path()); }, ErrorKind::InvalidInput, kSourceIsLiveDatabase);
  EXPECT_EQ(marker(db()), "atual");
  expect_no_plain_copy();
}

// Targets that collide with the save's own working names keep the user's file and never answer a
// path that no longer exists.
TEST_F(EncryptedBackup, TargetsNamedLikeItsWorkingFiles) {
  // The plain copy's ".claro" name is made inside the private folder, never beside the target, so
  // neither name clashes with the save's working files.
  for (const char* name : {"copia.parcial", "copia.claro"}) {
    const fs::path target = chosen_.file(name);
    std::ofstream(target) << "arquivo anterior";
    ASSERT_EQ(save(target), target);
    ASSERT_TRUE(fs::exists(target)) << name;
    EXPECT_TRUE(is_encrypted_backup(target));
    // The finished encrypted file is readable and writable by its owner only.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    restore(target);
    EXPECT_EQ(marker(db()), "atual");
  }
  const fs::path plain_folder = data_dir() / "criptografando.tmp";
  fs::create_directories(plain_folder);
  const fs::path inside = plain_folder / "guardado.vmcrypt";
  std::ofstream(inside) << "arquivo anterior";
  // The target is refused before PrivateFolder's constructor would wipe the folder, which keeps
  // the user's file.
  expect_error([&] { save(inside); }, ErrorKind::InvalidInput,
               "esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup");
  EXPECT_EQ(read_bytes(inside), text_bytes("arquivo anterior"));
  expect_error([&] { save(data_dir() / "valmora.lock"); }, ErrorKind::InvalidInput,
               "esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup");
  // The expected text is the one save_encrypted_backup hands to location::write_chosen_file.
  expect_error([&] { save("relativo.vmcrypt"); }, ErrorKind::InvalidInput, "caminho do backup inválido");
}

// A pipe is no backup: neither recognising nor restoring one waits for a writer.
TEST_F(EncryptedBackup, APipeIsNotABackup) {
  const fs::path pipe = chosen_.file("fila");
  // open_for_reading opens with O_NONBLOCK, so this FIFO without a writer does not block. fstat
  // then shows it is not regular.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(is_encrypted_backup(pipe));
  expect_refused(pipe, kNotEncryptedBackup);
}

TEST_F(EncryptedBackup, ALeftoverPlainCopyIsRemovedByTheNextSave) {
  const fs::path leftover = data_dir() / "criptografando.tmp";
  fs::create_directories(leftover);
  // PrivateFolder's constructor calls remove_all on its path before mkdir, so this leftover goes.
  std::ofstream(leftover / "velho.claro") << "dados em claro";
  save(chosen_.file("novo.vmcrypt"));
  expect_no_plain_copy();
}

TEST_F(EncryptedBackup, RoundTripBringsTheOldDataBack) {
  const fs::path target = chosen_.file("backup.vmcrypt");
  save(target);
  put_marker(db(), "depois");

  const RestoreResult result = restore(target);
  EXPECT_EQ(marker(db()), "atual");
  // restored_version is the highest migration recorded in the backup. No migration runs because
  // the backup is already at the program's schema.
  EXPECT_EQ(result.restored_version, 14);
  EXPECT_TRUE(result.applied_migrations.empty());
  // finish_restore copied the data of before ("depois") here before replacing the pages.
  ASSERT_TRUE(fs::exists(result.pre_restore_backup));
  auto safety = db::Db::open(result.pre_restore_backup);
  EXPECT_EQ(marker(safety), "depois");
  expect_no_plain_copy();

  // A second file of the same data with the same password is different and restores as well.
  const fs::path again = chosen_.file("de-novo.vmcrypt");
  save(again);
  // Each save draws a fresh salt and nonce, so the two files differ although the data are the
  // same.
  EXPECT_NE(read_bytes(again), read_bytes(target));
  put_marker(db(), "outra vez");
  restore(again);
  EXPECT_EQ(marker(db()), "atual");
}

TEST_F(EncryptedBackup, AnyFlippedByteOrAnotherPasswordIsRefused) {
  const fs::path target = chosen_.file("backup.vmcrypt");
  save(target);
  const Bytes good = read_bytes(target);
  put_marker(db(), "atual");

  const std::size_t last = good.size() - 1;
  // In order: first and last salt byte, first and last nonce byte, first, middle and last
  // ciphertext byte, first and last tag byte. The magic is left alone, since flipping it gives
  // kNotEncryptedBackup instead.
  const std::size_t positions[] = {6,   21, 22, 33, 34, 34 + (good.size() - 50) / 2, good.size() - 17, good.size() - 16,
                                   last};
  for (const std::size_t at : positions) {
    SCOPED_TRACE(at);
    Bytes damaged = good;
    // One low bit is enough: a changed salt gives another key, a changed nonce another keystream,
    // and any changed ciphertext or tag byte breaks the tag.
    damaged[at] ^= 0x01;
    const fs::path file = chosen_.file("danificado.vmcrypt");
    write_bytes(file, damaged);
    expect_refused(file, kWrongPasswordOrDamaged);
  }
  expect_refused(target, kWrongPasswordOrDamaged, "senha-errada-1");
}

TEST_F(EncryptedBackup, ShortAndTruncatedFiles) {
  const fs::path target = chosen_.file("backup.vmcrypt");
  save(target);
  const Bytes good = read_bytes(target);

  struct Case {
    std::size_t length;
    std::string_view message;
  };
  // Lengths 6 and 34 fail the 35-byte minimum. From 35 to 49, for example 40, leave 6 bytes after
  // the header, fewer than the 16-byte tag. At 50 the "tag" is really the first ciphertext bytes,
  // so it does not match.
  const Case cases[] = {
      {6, kNotEncryptedBackup},
      {34, kNotEncryptedBackup},
      {35, kWrongPasswordOrDamaged},
      {40, kWrongPasswordOrDamaged},
      {49, kWrongPasswordOrDamaged},
      {50, kWrongPasswordOrDamaged},
      {good.size() / 2, kWrongPasswordOrDamaged},
      {good.size() - 1, kWrongPasswordOrDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const fs::path file = chosen_.file("curto.vmcrypt");
    write_bytes(file, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.length)));
    expect_refused(file, c.message);
  }
  // Forty bytes of any content after the magic.
  Bytes forty = text_bytes("VMENC1");
  // Padding with 0xAB keeps the magic and gives 40 bytes, refused as the 40-byte truncation above
  // is.
  forty.resize(40, 0xAB);
  write_bytes(chosen_.file("quarenta.vmcrypt"), forty);
  expect_refused(chosen_.file("quarenta.vmcrypt"), kWrongPasswordOrDamaged);

  // A plain database is not an encrypted backup.
  const fs::path plain = chosen_.file("simples.db");
  export_database_copy(db(), plain);
  // A plain database begins with SQLite's own header, not the magic.
  expect_refused(plain, kNotEncryptedBackup);
  // open fails on the missing file and throw_errno turns errno into an IoError.
  expect_error([&] { restore(chosen_.file("nao-existe.vmcrypt")); }, ErrorKind::IoError);
}

TEST_F(EncryptedBackup, RecognisesTheMagicOnly) {
  struct Case {
    std::string_view content;
    bool encrypted;
  };
  constexpr Case cases[] = {
      {"", false},       {"VMENC", false},           {"VMENC1", true}, {"VMENC1 e mais", true},
      {"vmenc1", false}, {"SQLite format 3", false},
  };
  for (const auto& c : cases) {
    const fs::path file = chosen_.file("arquivo");
    write_bytes(file, text_bytes(c.content));
    EXPECT_EQ(is_encrypted_backup(file), c.encrypted) << c.content;
  }
  expect_error([&] { (void)is_encrypted_backup(chosen_.file("nao-existe")); }, ErrorKind::IoError);
  // A folder opens read-only; fstat then shows a directory, and is_encrypted_backup throws EISDIR
  // as an IoError.
  expect_error([&] { (void)is_encrypted_backup(chosen_.path()); }, ErrorKind::IoError);
}

}  // namespace
}  // namespace valmora::backup
