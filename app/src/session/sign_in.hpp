// Signing in (the "connect" command): from what the user typed to a stored account, an installed connection and the first synchronisation's answer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/connect_args.hpp"
#include "dav/client.hpp"
#include "store/store.hpp"
#include "url/url.hpp"

namespace quorvel {

class App;
struct AppState;

inline constexpr std::string_view kEnterUsernameMessage = "Enter your username";

// What sign-in settled before anything is kept: the account to store, its client and calendar home,
// and the password to keep.
struct SignInPlan {
  tasks_core::Account account;
  std::shared_ptr<const tasks_core::DavClient> client;
  tasks_core::Url home;
  std::string password;
};

// Checks what the user typed and finds the account's CalDAV service; changes nothing anywhere.
// - The user name is trimmed; when nothing is left: CoreError::Invalid kEnterUsernameMessage
//   (checked before the address).
// - The address is trimmed and loses any user information; it is then normalised and searched as
//   dav/discovery.hpp describes. The account keeps it as typed apart from that (no scheme added).
// - The password is used exactly as typed.
// - The discovery client becomes the account's client when the calendar home lies on its origin;
//   otherwise a client is built for the home's origin, so that the credentials go there.
// Failures are the CoreError whose display text is the command's error. Blocking (network): run it
// on a runtime worker. `http` exists for tests.
tasks_core::Result<SignInPlan> plan_sign_in(const ConnectArgs& args, const tasks_core::HttpSettings& http = {});

// Keeps the password in the keyring (on the blocking pool); when that fails, answers its error
// ("Could not store the password: ...") and changes nothing. Then stores the account (another user
// name or calendar home first empties the store, and that identity's password is forgotten), puts
// the connection in place of any held one and sets `credentials_ready`; none of these can fail.
// The account and connection are swapped under the synchronisation lock, so this waits for a push
// or run under way.
// Runs on a runtime worker; the caller holds no lock.
tasks_core::Status commit_sign_in(const App& app, SignInPlan plan);

// The "connect" command: plan_sign_in, commit_sign_in, then the first synchronisation. Answers the
// SyncResult JSON text (a failed synchronisation is reported inside it, the user stays signed in),
// or the failure whose display text the command bridge hands to the UI as the command's error.
// Runs on a runtime worker and blocks on the network; the caller holds no lock.
tasks_core::Result<std::string> connect(const App& app, AppState& state, const ConnectArgs& args);

// The "connect" command as the command bridge runs it: reads the argument `args` of the call's JSON
// text strictly (a missing or repeated key or a value of the wrong type fails with the bridge's
// text, and nothing runs), then connect.
tasks_core::Result<std::string> connect_command(const App& app, std::string_view arguments_text);

}  // namespace quorvel
