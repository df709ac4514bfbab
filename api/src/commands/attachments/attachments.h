#pragma once
// Receipt files attached to entries. The files live inside the database (table `attachments`),
// so every backup holds them; no copy is kept elsewhere. Only opening one writes a copy, into a
// private folder of the user, and hands it to the desktop's default application.
//
// Every operation works on the current family ("a família ainda não foi criada" without one).
// File problems are AppError{IoError} with the fixed texts below; rule refusals InvalidInput.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::api::attachments {

// The largest receipt: 10 MiB.
inline constexpr std::int64_t kMaxAttachmentBytes = 10485760;

// One attachment without its content.
struct AttachmentInfo {
  std::string id;
  std::string transaction_id;
  std::string file_name;
  std::string mime;
  std::int64_t size = 0;
  std::string created_at;
};

struct AttachmentsUsage {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
};

// Starts the program that shows the file at `path`, without waiting for it; false when it
// cannot be started.
using Launcher = std::function<bool(const std::filesystem::path& path)>;

// The type of a file from the part of its name after the last full stop (the whole name without
// one), ASCII letters taken as lower case: "X.PDF" and "pdf" → "application/pdf"; unknown parts
// → "application/octet-stream".
[[nodiscard]] std::string_view mime_for_extension(std::string_view file_name);

// NotFound "lançamento não encontrado" unless the entry belongs to the current family.
void ensure_transaction_exists(db::Db& db, const std::string& transaction_id);

// The attachments of an entry of the current family, oldest first (ensure_transaction_exists
// first). Never reads the content.
[[nodiscard]] std::vector<AttachmentInfo> load_attachments(db::Db& db, const std::string& transaction_id);

// A receipt file as it was read, before it is stored.
struct ChosenReceipt {
  std::string own_name;  // the file's own name ("comprovante" when it has none that is valid text)
  db::Blob content;      // at most one byte more than the limit
};

// Reads the file at `path` (needs no database: done before the database lock is taken, so that a
// slow drive holds only this command). In order: IoError "não foi possível ler o arquivo
// escolhido" when the file's metadata cannot be read; IoError "o arquivo passa de 10 MB; reduza a
// foto ou o PDF e tente de novo" when it is larger than the limit (the file is then not read);
// IoError "não foi possível ler o arquivo escolhido" when it cannot be read (a folder too).
[[nodiscard]] ChosenReceipt read_receipt_file(const std::filesystem::path& path);

// Stores a receipt read by read_receipt_file on the entry; answers the entry's attachments. In
// order: the entry check; InvalidInput "o arquivo precisa de um nome", "o arquivo está vazio",
// and the size text for content read beyond the limit. Nothing is written before the one INSERT.
std::vector<AttachmentInfo> store_receipt(db::Db& db, const std::string& transaction_id, const ChosenReceipt& receipt);

// read_receipt_file and store_receipt in one.
std::vector<AttachmentInfo> add_attachment(db::Db& db, const std::string& transaction_id,
                                           const std::filesystem::path& path);

// The name of the copy written for opening: the first 8 characters of the id, "-", and the
// stored name with \ / : * ? " < > | each replaced by "_".
[[nodiscard]] std::string copy_file_name(std::string_view id, std::string_view file_name);

// The user's private folder for the copies: "valmora-comprovantes" in $XDG_RUNTIME_DIR when that
// is an absolute folder, else "valmora/comprovantes" in $XDG_CACHE_HOME (or ~/.cache). Creates
// nothing. IoError "não foi possível preparar a pasta temporária" when no such place is known.
[[nodiscard]] std::filesystem::path private_copy_folder();

// Writes a copy of the attachment into `folder` and hands its full path, as one argument, to
// `launch`. The folder is created with its parents when missing and must be a real folder (not a
// link) of this user; it is kept at mode 0700. The copy is created anew with mode 0600 without
// following links and then takes the final name, replacing an earlier copy.
// NotFound "comprovante não encontrado" for an attachment outside the current family; IoError
// "não foi possível preparar a pasta temporária", "não foi possível gravar a cópia para abrir",
// "não foi possível abrir o comprovante" (`launch` answered false).
void open_attachment(db::Db& db, const std::string& id, const std::filesystem::path& folder, const Launcher& launch);
// The same with the copy in private_copy_folder(), found after the attachment.
void open_attachment(db::Db& db, const std::string& id, const Launcher& launch);

// The desktop's default application for a file: `xdg-open` started with an argument vector
// (never a shell), not waited for; its exit is collected in the background.
bool launch_default_application(const std::filesystem::path& path);

// Removes an attachment of the current family and answers the attachments left on its entry.
// NotFound "comprovante não encontrado".
std::vector<AttachmentInfo> delete_attachment(db::Db& db, const std::string& id);

// Number and total bytes of the attachments of the whole database.
[[nodiscard]] AttachmentsUsage attachments_usage(db::Db& db);

}  // namespace valmora::api::attachments
