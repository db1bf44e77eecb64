#include "state/KeptLogin.h"

#include <string.h>

#include <utility>

namespace vorpa {

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        wipe();
        text_ = other.text_;
    }
    return *this;
}

// A moved string may hand its buffer over or copy a short one: the source is wiped either way.
SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) {
    other.wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = other.text_;
        other.wipe();
    }
    return *this;
}

void SecretText::wipe() {
    // explicit_bzero is never optimised away, unlike a plain memset before a free.
    explicit_bzero(text_.data(), text_.size());
    text_.clear();
}

void KeptLogin::keep(std::string_view account, std::string_view password) {
    account_ = std::string(account);
    password_.emplace(password);
    source_ = nullptr;
    stopped_ = false;
}

void KeptLogin::keepSource(std::string_view account, PasswordSource source) {
    account_ = std::string(account);
    password_.reset();
    source_ = std::move(source);
    stopped_ = false;
}

void KeptLogin::forget() {
    account_.clear();
    password_.reset();
    source_ = nullptr;
}

std::optional<SecretText> KeptLogin::password() {
    if (!password_ && source_ && !account_.empty()) {
        password_ = source_(account_);
        source_ = nullptr;  // asked once: a missing password is not looked up again
    }
    return password_;
}

void KeptLogin::runWaiting() {
    std::vector<std::function<void()>> ready = std::move(waiting_);
    waiting_.clear();
    for (const auto& next : ready) {
        next();
    }
}

void KeptLogin::stop(RenewalStop why) {
    stopped_ = true;
    ++stops_;
    lastStop_ = why;
}

}  // namespace vorpa
