#include "session/sign_in.hpp"

#include <optional>
#include <utility>

#include "dav/discovery.hpp"
#include "session/connection.hpp"
#include "session/forget_credentials.hpp"
#include "session/server_address.hpp"
#include "session/session.hpp"
#include "state.hpp"
#include "store/server_ops.hpp"
#include "text/text.hpp"

namespace quorvel {

namespace {

using tasks_core::CoreError;
using tasks_core::Result;

// The user name and calendar home whose password the keyring holds.
struct Identity {
  std::string username;
  std::string home_url;
};

// Forgets the password of a replaced account on the blocking pool and waits; whatever happens
// there is of no consequence to the sign-in.
void forget_replaced_identity(const App& app, const Identity& identity) {
  try {
    app.runtime()
        .run_blocking([app, identity] {
          forget_credentials(app.credentials(), app.state().data_dir, identity.home_url, identity.username);
        })
        .get();
  } catch (...) {
  }
}

}  // namespace

Result<SignInPlan> plan_sign_in(const ConnectArgs& args, const tasks_core::HttpSettings& http) {
  std::string username(tasks_core::trim(args.username));
  if (username.empty()) return CoreError::invalid(std::string(kEnterUsernameMessage));

  // User information is removed before the address is stored, logged or sent anywhere.
  std::string typed = remove_userinfo(tasks_core::trim(args.server_url));
  auto address = tasks_core::normalise_server_address(typed);
  if (!address.ok()) return std::move(address).error();

  const tasks_core::Credentials credentials{username, args.password};
  auto discovery = tasks_core::build_http_client(*address, credentials, args.accept_invalid_certs, http);
  if (!discovery.ok()) return std::move(discovery).error();

  // Until the address has named a principal and a calendar home, its answers are kept small.
  (*discovery)->body_limit = tasks_core::kDiscoveryBodyLimit;
  auto principal = tasks_core::discover_principal(**discovery, tasks_core::discovery_candidates(*address));
  if (!principal.ok()) return std::move(principal).error();
  auto home = tasks_core::discover_calendar_home(**discovery, *principal);
  if (!home.ok()) return std::move(home).error();
  (*discovery)->body_limit = 0;

  // Discovery refuses a principal or calendar home on another origin than the typed address: the
  // credentials go only to the address the user signed in to, so its client serves the account.
  std::shared_ptr<const tasks_core::DavClient> client = std::move(discovery).value();

  SignInPlan plan;
  plan.account.server_url = std::move(typed);
  plan.account.username = std::move(username);
  plan.account.principal_url = principal->href();
  plan.account.home_url = home->href();
  plan.account.accept_invalid_certs = args.accept_invalid_certs;
  plan.client = std::move(client);
  plan.home = std::move(home).value();
  plan.password = args.password;
  return plan;
}

tasks_core::Status commit_sign_in(const App& app, SignInPlan plan) {
  AppState& state = app.state();
  const tasks_core::Account& account = plan.account;

  // Until the password is kept nothing has changed; from here on nothing can fail.
  if (auto kept = store_password(app, account.username, account.home_url, plan.password); !kept.ok()) return kept;

  auto connection = std::make_shared<const Connection>(Connection{std::move(plan.client), std::move(plan.home)});
  std::optional<Identity> replaced;
  {
    // A push or run of the old connection still under way finishes first, so that it never merges
    // the old account's data into the new account's store, nor sends the new account's changes.
    std::lock_guard sync(state.sync_lock);
    auto store = state.store.lock();
    if (store->account &&
        (store->account->username != account.username || store->account->home_url != account.home_url)) {
      replaced = Identity{store->account->username, store->account->home_url};
    }
    tasks_core::set_account(*store, account);
    // In the same hold, so that nobody finds the new account with the old connection (a push of the
    // new account's changes to the old server) while the old password is being forgotten.
    store_client(state, std::move(connection));
  }
  if (replaced) forget_replaced_identity(app, *replaced);

  state.credentials_ready.set();
  return {};
}

}  // namespace quorvel
