/*
 * Tests the data-folder change services against a temporary live database, an application-data
 * folder that does not exist yet, and a folder the user picks. The tests drive change_data_folder
 * through the fixture. They check the exact pointer text and the copied database, and for refusals
 * they check that an earlier pointer is left untouched. The last test ties clear_data_location to
 * resolve_data_folder, which is expected to fall back to the application-data folder once the
 * pointer is gone.
 */
#include "core/src/location/data_location_change.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "core/src/backup/backups.h"
#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/location/data_folder.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::location {
namespace {

namespace fs = std::filesystem;

constexpr auto kAlreadyHasDatabase = "essa pasta já tem um banco do Valmora; escolha usar o banco que já está lá";
constexpr auto kNoDatabase = "essa pasta não tem um banco do Valmora";
constexpr auto kFolderMissing = "a pasta escolhida não existe";

using testing::expect_error;
using testing::read;

TEST(DataLocationMode, ReadsOnlyTheTwoExactTexts) {
  EXPECT_EQ(data_location_mode_from_text("copy"), DataLocationMode::Copy);
  EXPECT_EQ(data_location_mode_from_text("use_existing"), DataLocationMode::UseExisting);
  for (const std::string_view other : {"", "Copy", "use-existing", " copy", "move"}) {
    EXPECT_FALSE(data_location_mode_from_text(other).has_value()) << other;
  }
}

// The database in use in its data folder, an application-data folder (not made yet) and a
// folder that the user picks.
class DataLocationChange : public ::testing::Test {
 protected:
  // A marker row in the live database lets the copy test prove that the data travelled to the
  // chosen folder.
  DataLocationChange() { live_.db.exec("INSERT INTO settings (key, value) VALUES ('marca', 'daqui')"); }

  // A subfolder that is not created in advance, so tests can see whether a call creates it.
  fs::path app_dir() const { return app_.path() / "br.com.valmora"; }
  fs::path pointer() const { return app_dir() / kPointerFileName; }
  void change(const fs::path& chosen, DataLocationMode mode) {
    change_data_folder(live_.db, app_dir(), chosen.string(), mode);
  }

  db::TempDb live_ = db::make_temp_db();
  db::TempDir app_;
  db::TempDir chosen_;
};

TEST_F(DataLocationChange, CopyTakesTheDataThereAndWritesThePointer) {
  change(chosen_.path(), DataLocationMode::Copy);

  // The pointer holds the path exactly, with no trailing newline.
  EXPECT_EQ(read(pointer()), chosen_.path().string());  // no line end
  const fs::path copied = chosen_.path() / "valmora.db";
  backup::validate_database_file(copied);
  auto there = db::Db::open(copied);
  EXPECT_EQ(
      there.query_one("SELECT value FROM settings WHERE key = 'marca'", [](const db::Row& r) { return r.text(0); }),
      "daqui");
  // Only the database is copied, with no lock file beside it. The temporary pointer file must be
  // gone after the rename.
  EXPECT_FALSE(fs::exists(chosen_.path() / "valmora.lock"));
  EXPECT_FALSE(fs::exists(app_dir() / "pasta-dos-dados.parcial"));

  // The next start reads the pointer.
  const DataFolder next = resolve_data_folder(app_dir());
  EXPECT_EQ(next.data_dir, chosen_.path());
  EXPECT_TRUE(next.custom_location);
}

TEST_F(DataLocationChange, RefusalsWriteNoPointer) {
  fs::create_directories(app_dir());
  // An earlier pointer, written by hand, must survive every refusal below; it is checked at the
  // end.
  std::ofstream(pointer(), std::ios::binary) << "/pasta/de/antes";

  const fs::path missing = chosen_.file("nao-existe");
  const fs::path a_file = chosen_.file("arquivo.txt");
  std::ofstream(a_file) << "x";
  for (const auto mode : {DataLocationMode::Copy, DataLocationMode::UseExisting}) {
    expect_error([&] { change(missing, mode); }, ErrorKind::InvalidInput, kFolderMissing);
    expect_error([&] { change(a_file, mode); }, ErrorKind::InvalidInput, kFolderMissing);
    // An empty text is refused as a missing folder, because is_directory of an empty path is
    // false.
    expect_error([&] { change_data_folder(live_.db, app_dir(), "", mode); }, ErrorKind::InvalidInput, kFolderMissing);
  }

  // Copy into a folder that already has a database, the data folder in use included.
  std::ofstream(chosen_.file("valmora.db")) << "qualquer coisa";
  expect_error([&] { change(chosen_.path(), DataLocationMode::Copy); }, ErrorKind::InvalidInput, kAlreadyHasDatabase);
  EXPECT_EQ(read(chosen_.file("valmora.db")), "qualquer coisa");
  // The live data folder already holds its own database, so Copy into it is refused as well.
  expect_error([&] { change(live_.dir.path(), DataLocationMode::Copy); }, ErrorKind::InvalidInput, kAlreadyHasDatabase);

  // Use a database that is not one of this program: a text file, an SQLite file of someone else.
  expect_error([&] { change(chosen_.path(), DataLocationMode::UseExisting); }, ErrorKind::DbError);
  fs::remove(chosen_.file("valmora.db"));
  expect_error([&] { change(chosen_.path(), DataLocationMode::UseExisting); }, ErrorKind::InvalidInput, kNoDatabase);
  {
    // A real SQLite file with a foreign schema passes the format check but fails the integrity
    // check instead.
    auto other = db::Db::open(chosen_.file("valmora.db"));
    other.exec_script("CREATE TABLE notas (texto TEXT);");
  }
  expect_error([&] { change(chosen_.path(), DataLocationMode::UseExisting); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");

  EXPECT_EQ(read(pointer()), "/pasta/de/antes");
}

TEST_F(DataLocationChange, UseExistingPointsAtASoundDatabase) {
  // The data folder in use itself.
  change(live_.dir.path(), DataLocationMode::UseExisting);
  EXPECT_EQ(read(pointer()), live_.dir.path().string());

  db::TempDb other = db::make_temp_db();
  change(other.dir.path(), DataLocationMode::UseExisting);
  EXPECT_EQ(read(pointer()), other.dir.path().string());
}

TEST_F(DataLocationChange, APathThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  // A lone \xff byte is never valid UTF-8. The pointer gets the three replacement bytes in its
  // place, while the folder on disk keeps the raw byte.
  const fs::path odd = chosen_.path() / "pasta\xff";
  fs::create_directories(odd);
  // The copy is made elsewhere and then placed, so the odd folder holds a sound database for
  // UseExisting.
  backup::export_database_copy(live_.db, chosen_.file("copia.db"));
  fs::copy_file(chosen_.file("copia.db"), odd / "valmora.db");
  change(odd, DataLocationMode::UseExisting);
  EXPECT_EQ(read(pointer()), chosen_.path().string() + "/pasta\xEF\xBF\xBD");
}

TEST_F(DataLocationChange, ClearRemovesThePointerWhenThere) {
  clear_data_location(app_dir());  // nothing there: nothing to do
  EXPECT_FALSE(fs::exists(app_dir()));

  change(chosen_.path(), DataLocationMode::Copy);
  ASSERT_TRUE(fs::exists(pointer()));
  clear_data_location(app_dir());
  EXPECT_FALSE(fs::exists(pointer()));
  // Without a pointer, resolution gives the application-data folder itself.
  EXPECT_EQ(resolve_data_folder(app_dir()).data_dir, app_dir());
  EXPECT_TRUE(fs::exists(chosen_.path() / "valmora.db"));  // the copy stays where it was made
}

}  // namespace
}  // namespace valmora::location
