#include "src/commands/online/refresh.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "api/src/online/apply.h"
#include "api/src/online/plan.h"
#include "core/src/dates/clock.h"
#include "src/app/api.h"
#include "src/app/app_state.h"
#include "src/app/worker_pool.h"
#include "src/commands/api_error.h"

namespace valmora::commands::online {

namespace {

using api::online::FetchedOnlineData;
using api::online::FetchPlan;

// One running refresh. Answers exactly once; a task dropped before answering (its work died)
// answers that the fetch was interrupted.
class RefreshTask {
 public:
  RefreshTask(app::AppState& state, bool quotes_only, std::string today, bool force, app::ReplyFn reply,
              Fetcher fetch)
      : state_(state),
        quotes_only_(quotes_only),
        today_(std::move(today)),
        force_(force),
        reply_(std::move(reply)),
        fetch_(std::move(fetch)) {}
  RefreshTask(const RefreshTask&) = delete;
  RefreshTask& operator=(const RefreshTask&) = delete;
  ~RefreshTask() {
    try {
      if (!answered_) answer_error(api_io_error(interrupted()));
    } catch (...) {
    }
  }

  void plan_stage(const std::shared_ptr<RefreshTask>& self) {
    if (exiting()) {
      answer_error(api_io_error(interrupted()));
      return;
    }
    auto plan = under_lock([&](db::Db& db) {
      return quotes_only_ ? api::online::plan_quotes_refresh(db, today_)
                          : api::online::plan_online_refresh(db, today_, force_);
    });
    if (!plan) return;
    if (plan->empty()) {
      apply_stage(*plan, FetchedOnlineData{});
      return;
    }
    // The lock is free while the requests run; the fetch works on its own copy of the plan.
    FetchPlan copy = *plan;
    app::blocking_pool().submit([self, copy = std::move(copy), kept = std::move(*plan)]() mutable {
      std::optional<FetchedOnlineData> data;
      try {
        data = self->fetch_(copy, self->today_);
      } catch (...) {
      }
      if (!data || self->exiting()) {
        self->answer_error(api_io_error(self->interrupted()));
        return;
      }
      app::worker_pool().submit([self, kept = std::move(kept), answers = std::move(*data)] {
        self->apply_stage(kept, answers);
      });
    });
  }

 private:
  void apply_stage(const FetchPlan& plan, const FetchedOnlineData& data) {
    // Checked under the lock: once the exit began, nothing more is applied.
    auto result = under_lock([&](db::Db& db) -> std::optional<api::online::RefreshResult> {
      if (exiting()) return std::nullopt;
      return api::online::apply_online_results(db, plan, data, today_);
    });
    if (!result) return;
    if (!*result) {
      answer_error(api_io_error(interrupted()));
      return;
    }
    answer({true, api::online::serialize_refresh_result(**result)});
  }

  bool exiting() const { return state_.online.http.stop && state_.online.http.stop->load(); }

  std::string_view interrupted() const {
    return quotes_only_ ? "a busca de cotações foi interrompida" : "a busca online foi interrompida";
  }

  // Runs `work(db)` under the database lock; on failure answers the error and gives nothing.
  // The lock is always released before anything is answered.
  template <class F>
  auto under_lock(F&& work) -> std::optional<decltype(work(std::declval<db::Db&>()))> {
    std::optional<ApiError> failure;
    {
      auto locked = app::lock_database(state_.db);
      if (!locked) {
        failure = locked.error();
      } else {
        try {
          return locked.guard().run(std::forward<F>(work));
        } catch (const AppError& error) {
          failure = api_error_from(error);
        } catch (const std::exception&) {
          // The guard has marked the lock abandoned.
          failure = db_unavailable_error(app::kUnexpectedFailure);
        }
      }
    }
    answer_error(*failure);
    return std::nullopt;
  }

  void answer_error(const ApiError& error) { answer({false, api_error_to_text(error)}); }
  void answer(app::ChannelReply reply) {
    if (answered_) return;
    answered_ = true;
    reply_(std::move(reply));
  }

  app::AppState& state_;
  bool quotes_only_;
  std::string today_;
  bool force_;
  app::ReplyFn reply_;
  Fetcher fetch_;
  bool answered_ = false;
};

void start(app::AppState& state, bool quotes_only, std::string today, bool force, app::ReplyFn reply,
           Fetcher fetch) {
  // Read as every command reads the interface's date: blanks around it are dropped. A quotes
  // refresh reads it only when it has quotes to ask, in its plan.
  try {
    today = dates::parse_today(today).to_string();
  } catch (const AppError& error) {
    if (!quotes_only) {
      reply({false, api_error_to_text(api_error_from(error))});
      return;
    }
  }
  if (!fetch) fetch = run_online_fetch(state.online);
  auto task = std::make_shared<RefreshTask>(state, quotes_only, std::move(today), force, std::move(reply),
                                            std::move(fetch));
  app::worker_pool().submit([task]() mutable {
    task->plan_stage(task);
  });
}

}  // namespace

Fetcher run_online_fetch(const api::online::OnlineContext& context) {
  return [context](const FetchPlan& plan, const std::string& today) {
    const auto date = dates::Date::parse(today);
    if (!date) throw invalid_input("a data de hoje é inválida");
    return api::online::fetch_online_data(plan, context, *date);
  };
}

void start_refresh_online(app::AppState& state, std::string today, bool force, app::ReplyFn reply, Fetcher fetch) {
  start(state, false, std::move(today), force, std::move(reply), std::move(fetch));
}

void start_refresh_quotes(app::AppState& state, std::string today, app::ReplyFn reply, Fetcher fetch) {
  start(state, true, std::move(today), false, std::move(reply), std::move(fetch));
}

}  // namespace valmora::commands::online
