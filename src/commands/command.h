#pragma once
// Command handlers and their tables.
//
// A handler is a function of the context and its argument record; it returns the answer: a
// `json` value, a described record (written by json_out.h), or nothing (answered as null).
// It throws AppError for every refusal; it never catches. The command layer reads the arguments
// before calling it, and for an owner-only command runs the owner check between the reading and
// the call, so a handler starts with readable arguments and a permitted caller.
//
//   struct ArchiveArgs {
//     std::string id;
//     static constexpr auto describe() { return record("Args", field("id", &ArchiveArgs::id)); }
//   };
//   json archive_account(Ctx& ctx, ArchiveArgs args) {
//     services::accounts::archive(ctx.db, args.id);
//     return account_list_json(ctx.db);
//   }
//   json list_accounts(Ctx& ctx) { ... }                       // no arguments: reads `NoArgs`
//
//   constexpr Command kAccountCommands[] = {
//       command<list_accounts>("list_accounts"),
//       command<archive_account>("archive_account", OwnerOnly::yes),
//   };
//   std::span<const Command> account_commands() { return kAccountCommands; }
//
// A row written by hand ({name, entry, owner_only}) receives the raw arguments and does its own
// reading and owner check; command<Fn>() is the way for every domain command.
//
// Each handler file exports its table through one function declared in tables.h; the registry
// (registry.cpp) joins the tables once, and a test fails on a name outside the table of two
// hundred, a name given twice, or a name no row handles.
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/src/db/db.h"
#include "src/commands/args.h"
#include "src/commands/json_out.h"
#include "src/commands/owner_check.h"

namespace valmora::commands {

// What a command's preparation left for its handler: the value it made, or the error it threw
// (raised by the handler under the lock, so that the answers keep their order: the database
// lock, the session gate, the arguments, then the command's own refusals).
struct Prepared {
  std::shared_ptr<const void> value;
  std::exception_ptr error;
};

// Work a handler hands back to be done after the database lock is released, on a connection of
// its own that only reads (see defer()).
struct Deferred {
  std::function<json(db::Db&)> work;
};

// What a handler works with: the connection borrowed under the database lock, for a command with
// a preparation what it prepared (null when the caller ran no preparation), and where a long
// read may be deferred (null when the caller cannot open a second connection).
struct Ctx {
  db::Db& db;
  const Prepared* prepared = nullptr;
  Deferred* deferred = nullptr;
};

// A long read that writes nothing: done after the lock is released, on a connection of its own
// that refuses every write (its answer is the command's), so the other commands are answered
// meanwhile; where the caller cannot open one (a database in memory) it is done at once under
// the lock. `work` outlives the handler: it captures nothing of the handler's own frame but the
// arguments it moved in and the preparation, which lives until the answer.
inline json defer(Ctx& ctx, std::function<json(db::Db&)> work) {
  if (ctx.deferred == nullptr) return work(ctx.db);
  ctx.deferred->work = std::move(work);
  return json(nullptr);
}

enum class OwnerOnly : bool { no = false, yes = true };

struct Command;

// The uniform entry of every command: reads the arguments, checks the owner where the command
// asks for it, runs the handler and writes its answer.
using Handler = json (*)(Ctx& ctx, const json& args, const Command& self);

// The entry of a command that needs no database (it reads only its arguments or a file): it still
// answers while no database is open or the database lock is out of use.
using HandlerWithoutDatabase = json (*)(const json& args);

// The preparation of a command: work on its arguments alone (reading and parsing a file) that
// runs before the database lock is taken, so that other commands are answered meanwhile. It
// never throws: its error is kept for the handler.
using Preparation = Prepared (*)(const json& args);

// How the request channel runs a command that has a preparation, apart from the other calls: each
// on a thread of its own, so that its reading starts at once and a slow or stalled drive holds only
// its own command; the statement imports, once their files are read, are planned one at a time
// (each plan holds a whole statement's rows).
enum class PreparedOn : bool { statement_thread, file_threads };

struct Command {
  std::string_view name;
  Handler run = nullptr;
  OwnerOnly owner_only = OwnerOnly::no;
  HandlerWithoutDatabase run_without_database = nullptr;
  Preparation prepare = nullptr;
  PreparedOn prepared_on = PreparedOn::statement_thread;
};

namespace detail {

template <class F>
struct HandlerTraits;
template <class R, class A>
struct HandlerTraits<R (*)(Ctx&, A)> {
  using Args = std::remove_cvref_t<A>;
  using Result = R;
};
template <class R>
struct HandlerTraits<R (*)(Ctx&)> {
  using Args = NoArgs;
  using Result = R;
};
template <class R, class A>
struct HandlerTraits<R (*)(A)> {
  using Args = std::remove_cvref_t<A>;
  using Result = R;
};

}  // namespace detail

// The entry made for the handler `Fn` (see command()).
template <auto Fn>
json run_handler(Ctx& ctx, const json& args, const Command& self) {
  using Traits = detail::HandlerTraits<decltype(Fn)>;
  using Args = typename Traits::Args;
  using Result = typename Traits::Result;
  Args read = read_args<Args>(args);
  if (self.owner_only == OwnerOnly::yes) check_owner(ctx.db);
  auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_invocable_v<decltype(Fn), Ctx&, Args&&>) {
      return Fn(ctx, std::move(read));
    } else {
      return Fn(ctx);
    }
  };
  if constexpr (std::is_void_v<Result>) {
    call();
    return json(nullptr);
  } else if constexpr (std::is_same_v<std::remove_cvref_t<Result>, json>) {
    return call();
  } else {
    return to_json_value(call());
  }
}

// The preparation made for `P prepare(const Args&)` (see command_with_preparation()).
template <auto PrepareFn>
Prepared run_preparation(const json& args) {
  using Args = std::remove_cvref_t<typename detail::HandlerTraits<decltype(PrepareFn)>::Args>;
  using Value = std::remove_cvref_t<typename detail::HandlerTraits<decltype(PrepareFn)>::Result>;
  Prepared out;
  try {
    const Args read = read_args<Args>(args);
    out.value = std::make_shared<const Value>(PrepareFn(read));
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// The entry made for `R f(Ctx&, Args, const P&)` with its preparation `P prepare(const Args&)`.
template <auto PrepareFn, auto Fn>
json run_prepared_handler(Ctx& ctx, const json& args, const Command& self) {
  using Args = std::remove_cvref_t<typename detail::HandlerTraits<decltype(PrepareFn)>::Args>;
  using Value = std::remove_cvref_t<typename detail::HandlerTraits<decltype(PrepareFn)>::Result>;
  Args read = read_args<Args>(args);
  if (self.owner_only == OwnerOnly::yes) check_owner(ctx.db);
  // A caller that ran no preparation (a test on the bare dispatcher) gets it here, under the lock;
  // it lives only as long as this call, so nothing is deferred then.
  const Prepared here = ctx.prepared == nullptr ? run_preparation<PrepareFn>(args) : Prepared{};
  const Prepared& prepared = ctx.prepared == nullptr ? here : *ctx.prepared;
  if (ctx.prepared == nullptr) ctx.deferred = nullptr;
  if (prepared.error) std::rethrow_exception(prepared.error);
  const Value& value = *static_cast<const Value*>(prepared.value.get());
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(Fn(ctx, std::move(read), value))>, json>) {
    return Fn(ctx, std::move(read), value);
  } else {
    return to_json_value(Fn(ctx, std::move(read), value));
  }
}

// The entries made for a handler `R f(Args)` that needs no database (see command_without_database()).
template <auto Fn>
json run_handler_without_database(const json& args) {
  using Args = std::remove_cvref_t<typename detail::HandlerTraits<decltype(Fn)>::Args>;
  using Result = typename detail::HandlerTraits<decltype(Fn)>::Result;
  Args read = read_args<Args>(args);
  if constexpr (std::is_same_v<std::remove_cvref_t<Result>, json>) {
    return Fn(std::move(read));
  } else {
    return to_json_value(Fn(std::move(read)));
  }
}
template <auto Fn>
json run_handler_ignoring_database(Ctx&, const json& args, const Command&) {
  return run_handler_without_database<Fn>(args);
}

// A table row for the handler `Fn`: `json f(Ctx&, Args)` or `json f(Ctx&)` (any answer type
// that to_json_value writes, or void for null).
template <auto Fn>
constexpr Command command(std::string_view name, OwnerOnly owner_only = OwnerOnly::no) {
  return Command{name, &run_handler<Fn>, owner_only};
}

// A table row for a handler `R f(Ctx&, Args, const P&)` whose slow part needs no database:
// `P prepare(const Args&)` runs first, before the database lock is taken (api.h), and the handler
// then runs under the lock with its result.
template <auto PrepareFn, auto Fn>
constexpr Command command_with_preparation(std::string_view name, OwnerOnly owner_only = OwnerOnly::no) {
  return Command{name, &run_prepared_handler<PrepareFn, Fn>, owner_only, nullptr, &run_preparation<PrepareFn>};
}

// The same for a command that reads a file the user named in its preparation (checks it and reads
// it before the database lock): it runs on the file threads (PreparedOn).
template <auto PrepareFn, auto Fn>
constexpr Command command_reading_file(std::string_view name, OwnerOnly owner_only = OwnerOnly::no) {
  Command row = command_with_preparation<PrepareFn, Fn>(name, owner_only);
  row.prepared_on = PreparedOn::file_threads;
  return row;
}

// A table row for a handler `R f(Args)` that needs no database: with a database it runs as every
// command does (session gate included); without one, or when the lock is out of use, it still
// answers. Never owner-only: there may be nobody to check.
template <auto Fn>
constexpr Command command_without_database(std::string_view name) {
  return Command{name, &run_handler_ignoring_database<Fn>, OwnerOnly::no, &run_handler_without_database<Fn>};
}

}  // namespace valmora::commands
