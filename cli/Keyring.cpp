/*
 * Stores, looks up and removes passwords in the desktop keyring through libsecret's blocking
 * calls. Each operation turns the service address and the account into a table of attributes,
 * makes one call with the shared schema and releases the table. A failure arrives as a GError,
 * which is turned into text and freed. Only the schema, built once, is kept between calls.
 */
#include "cli/Keyring.h"

#include <libsecret/secret.h>

namespace vorpa::cli {
namespace {

// These names are stored with each item, so changing one would put passwords stored earlier out of
// reach of a lookup.
constexpr const char* kServiceAttribute = "service";
constexpr const char* kAccountAttribute = "account";

// Items of this schema carry the service address and the account; a lookup needs both.
const SecretSchema& passwordSchema() {
    static const SecretSchema schema = [] {
        // Zeroed first, because libsecret ends the attribute list at the first entry without a
        // name, here the third.
        SecretSchema s{};
        s.name = "org.vorpa.sms.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = kServiceAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = kAccountAttribute;
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return schema;
}

// The attributes of one item, or of every account at `service` when `account` is empty. The
// table points into both strings, which must outlive it.
GHashTable* attributesOf(const std::string& service, const std::string& account) {
    // Made without free functions, so releasing the table leaves the strings alone.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>(kServiceAttribute),
                        const_cast<char*>(service.c_str()));
    // Leaving the account out widens the match to the service alone, which forgetPassword relies
    // on for an empty account.
    if (!account.empty()) {
        g_hash_table_insert(attributes, const_cast<char*>(kAccountAttribute),
                            const_cast<char*>(account.c_str()));
    }
    return attributes;
}

// Takes `error`: its message, or a plain word when libsecret gave none.
std::string problemOf(GError* error) {
    // Copied before the error is freed, since the message belongs to it.
    std::string problem = error != nullptr && error->message != nullptr
                              ? std::string(error->message)
                              : std::string("the keyring did not answer");
    if (error != nullptr) {
        g_error_free(error);
    }
    return problem;
}

}  // namespace

KeyringOutcome rememberPassword(std::string_view service, std::string_view account,
                                std::string_view password) {
    // A string_view need not end in NUL, but the attributes and the label are read as C strings.
    // The copies must live until the table is released.
    const std::string serviceText(service);
    const std::string accountText(account);
    const std::string label = "vorpa-sms: " + accountText + " @ " + serviceText;
    // NUL-terminated for libsecret, and wiped once handed over.
    SecretText secret(password);
    const std::string_view view = secret.view();
    GHashTable* attributes = attributesOf(serviceText, accountText);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_storev_sync(&passwordSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                    label.c_str(), view.data(), nullptr, &error);
    g_hash_table_unref(attributes);
    if (!stored) {
        return {false, problemOf(error)};
    }
    return {true, {}};
}

std::optional<SecretText> rememberedPassword(std::string_view service, std::string_view account,
                                             std::string* problem) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GHashTable* attributes = attributesOf(serviceText, accountText);
    GError* error = nullptr;
    gchar* found = secret_password_lookupv_sync(&passwordSchema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        const std::string why = problemOf(error);
        if (problem != nullptr) {
            *problem = why;
        }
        secret_password_free(found);
        return std::nullopt;
    }
    // Null without an error means that nothing is stored; `problem` is then left as it was.
    if (found == nullptr) {
        return std::nullopt;
    }
    // Built before `found` is freed, as it reads from there.
    SecretText password{std::string_view(found)};
    secret_password_free(found);  // wipes its copy
    return password;
}

KeyringOutcome forgetPassword(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GHashTable* attributes = attributesOf(serviceText, accountText);
    GError* error = nullptr;
    // The return value tells whether something was removed, so it is also false when nothing was
    // stored. Only `error` marks a failure.
    secret_password_clearv_sync(&passwordSchema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        return {false, problemOf(error)};
    }
    return {true, {}};
}

}  // namespace vorpa::cli
