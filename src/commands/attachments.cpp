// Commands of the receipt files attached to entries. The files themselves are handled by
// api/src/commands/attachments; opening one hands the copy to the desktop's default application.
#include <span>
#include <string>
#include <vector>

#include "api/src/commands/attachments/attachments.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace attachments = api::attachments;

// Tells the command layer how to turn an AttachmentInfo into a reply: each field is sent under the
// camelCase name given here, and these are the keys the interface reads.
template <>
struct Describe<attachments::AttachmentInfo> {
  using T = attachments::AttachmentInfo;
  static constexpr auto describe() {
    return record("AttachmentInfo", field("id", &T::id), field("transactionId", &T::transaction_id),
                  field("fileName", &T::file_name), field("mime", &T::mime), field("size", &T::size),
                  field("createdAt", &T::created_at));
  }
};

namespace {

// The arguments of the commands that act on a whole entry, given by its id.
struct TransactionIdArgs {
  std::string transactionId;
  static constexpr auto describe() { return record("Args", field("transactionId", &TransactionIdArgs::transactionId)); }
};

struct AddArgs {
  std::string transactionId;
  TextAsGiven path;  // a name holding U+0000 is the service's own refusal
  static constexpr auto describe() {
    return record("Args", field("transactionId", &AddArgs::transactionId), field("path", &AddArgs::path));
  }
};

// Answers every attachment of the entry. An unknown id, or an entry of another family, is answered
// as NOT_FOUND.
std::vector<attachments::AttachmentInfo> list_attachments(Ctx& ctx, TransactionIdArgs args) {
  return attachments::load_attachments(ctx.db, args.transactionId);
}

// The file is read before the database lock is taken.
attachments::ChosenReceipt read_receipt(const AddArgs& args) { return attachments::read_receipt_file(args.path.text); }

// Receives the receipt that read_receipt produced from the same arguments. After storing it,
// answers the entry's whole list, so the caller needs no second call to refresh.
std::vector<attachments::AttachmentInfo> add_attachment(Ctx& ctx, AddArgs args,
                                                        const attachments::ChosenReceipt& receipt) {
  return attachments::store_receipt(ctx.db, args.transactionId, receipt);
}

// Passes the real launcher in as a parameter, so the service decides when the copy is handed on.
// Nothing is returned, and the caller receives JSON null.
void open_attachment(Ctx& ctx, IdArgs args) {
  attachments::open_attachment(ctx.db, args.id, attachments::launch_default_application);
}

std::vector<attachments::AttachmentInfo> delete_attachment(Ctx& ctx, IdArgs args) {
  return attachments::delete_attachment(ctx.db, args.id);
}

json attachments_usage(Ctx& ctx) {
  const auto usage = attachments::attachments_usage(ctx.db);
  // Sent as a two-element array, count then bytes, not as an object. Files of 5 and 3 bytes give
  // [2, 8].
  return json::array({usage.count, usage.bytes});
}

// add_attachment is registered with command_reading_file, so read_receipt runs first and its
// result is handed to add_attachment.
constexpr Command kAttachmentCommands[] = {
    command<list_attachments>("list_attachments"),
    command_reading_file<read_receipt, add_attachment>("add_attachment"),
    command<open_attachment>("open_attachment"),
    command<delete_attachment>("delete_attachment"),
    command<attachments_usage>("attachments_usage"),
};

}  // namespace

// The table has static storage, so the span stays valid for the whole program.
std::span<const Command> attachment_commands() { return kAttachmentCommands; }

}  // namespace valmora::commands
