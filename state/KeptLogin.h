#pragma once

// The account and password of this run's last login typed by the user, so that a login the
// service has let lapse can be renewed once without asking (actions/LoginRenewal.h). Memory
// only: never written anywhere, wiped when replaced, forgotten or destroyed. The command line,
// which types no password per run, names a source instead (the desktop's keyring), asked only
// when a renewal needs it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorpa {

// A password held in memory: its bytes are overwritten before the memory is given back.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    ~SecretText() { wipe(); }
    SecretText(const SecretText& other) : text_(other.text_) {}
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;

    std::string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }
    void wipe();

  private:
    std::string text_;
};

// Why renewing a lapsed login stopped.
enum class RenewalStop {
    NotLoginAgain,  // the request answered "not_login" again right after the new login
    LoginRefused,   // the service refused the kept password
};

class KeptLogin {
  public:
    // Asked for the password of `account` when none is kept in memory; nothing: it has none.
    using PasswordSource = std::function<std::optional<SecretText>(std::string_view account)>;

    // After a login the user typed and the service accepted: these renew it from now on, and a
    // renewal that had stopped may run again.
    void keep(std::string_view account, std::string_view password);
    // The command line: `account`'s password comes from `source` when a renewal needs it.
    void keepSource(std::string_view account, PasswordSource source);
    // Wipes the password and drops the source (at exit, at logout).
    void forget();

    // The account a renewal logs in as; empty: none can be renewed.
    const std::string& account() const { return account_; }
    // The password for the kept account: from memory, else from the source (asked once and
    // then held in memory for the rest of the run); nothing when neither has one.
    std::optional<SecretText> password();

    // A renewal's login is on the wire (started from the event loop): others wait for it.
    bool renewing() const { return renewing_; }
    void setRenewing(bool renewing) { renewing_ = renewing; }
    // Requests waiting for the renewal under way; each runs once it has ended, either way.
    void afterRenewal(std::function<void()> next) { waiting_.push_back(std::move(next)); }
    void runWaiting();

    // Renewing stopped: lapsed logins are no longer renewed until the user logs in again.
    bool stopped() const { return stopped_; }
    void stop(RenewalStop why);
    // How often renewing stopped since start-up, and why it stopped last: what a front-end
    // tells the user once.
    unsigned long stops() const { return stops_; }
    RenewalStop lastStop() const { return lastStop_; }

  private:
    std::string account_;
    std::optional<SecretText> password_;
    PasswordSource source_;
    bool renewing_ = false;
    std::vector<std::function<void()>> waiting_;
    bool stopped_ = false;
    unsigned long stops_ = 0;
    RenewalStop lastStop_ = RenewalStop::NotLoginAgain;
};

}  // namespace vorpa
