// The core's one error type (CoreError) and the task model's ModelError, with their display texts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tasks_core {

struct ModelError {
  enum class Kind : std::uint8_t { InvalidIcal = 0, NoTask = 1, InvalidDate = 2 };

  Kind kind = Kind::NoTask;
  std::string text;  // the reader's message, or the refused date text

  static ModelError invalid_ical(std::string message) { return {Kind::InvalidIcal, std::move(message)}; }
  static ModelError no_task() { return {Kind::NoTask, {}}; }
  static ModelError invalid_date(std::string date_text) { return {Kind::InvalidDate, std::move(date_text)}; }

  bool operator==(const ModelError&) const = default;
};

std::string model_error_message(const ModelError& error);

struct CoreError {
  enum class Kind : std::uint8_t {
    Network = 0,
    Tls = 1,
    Auth = 2,
    NoService = 3,
    Http = 4,
    Unexpected = 5,
    Invalid = 6,
    NotFound = 7,
    Model = 8,
    Storage = 9,
    Internal = 10,
  };

  Kind kind = Kind::Internal;
  std::string text;          // carried text (the message for Http)
  std::uint16_t status = 0;  // Http only
  ModelError model;          // Model only
  // A transport failure of a request that never reached the server (no connection, TLS handshake
  // failed, not written whole): like a 503, nothing it asked for can have happened. Not part of
  // what the error says: errors compare equal without it.
  bool not_sent = false;

  static CoreError network(std::string t) { return make(Kind::Network, std::move(t)); }
  static CoreError tls(std::string t) { return make(Kind::Tls, std::move(t)); }
  static CoreError auth() { return make(Kind::Auth, {}); }
  static CoreError no_service() { return make(Kind::NoService, {}); }
  static CoreError http(std::uint16_t code, std::string message) {
    CoreError e = make(Kind::Http, std::move(message));
    e.status = code;
    return e;
  }
  static CoreError unexpected(std::string t) { return make(Kind::Unexpected, std::move(t)); }
  static CoreError invalid(std::string t) { return make(Kind::Invalid, std::move(t)); }
  static CoreError not_found(std::string t) { return make(Kind::NotFound, std::move(t)); }
  static CoreError from_model(ModelError m) {
    CoreError e = make(Kind::Model, {});
    e.model = std::move(m);
    return e;
  }
  static CoreError storage(std::string t) { return make(Kind::Storage, std::move(t)); }
  static CoreError internal(std::string t) { return make(Kind::Internal, std::move(t)); }

  bool is(Kind k) const { return kind == k; }
  bool operator==(const CoreError& other) const {
    return kind == other.kind && text == other.text && status == other.status && model == other.model;
  }

 private:
  static CoreError make(Kind k, std::string t) {
    CoreError e;
    e.kind = k;
    e.text = std::move(t);
    return e;
  }
};

// The display text the user reads.
std::string core_error_message(const CoreError& error);

inline std::ostream& operator<<(std::ostream& out, const CoreError& e) { return out << core_error_message(e); }
inline std::ostream& operator<<(std::ostream& out, const ModelError& e) { return out << model_error_message(e); }

}  // namespace tasks_core
