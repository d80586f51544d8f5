// The users of the web host, kept in table USR of the web host's store
// (host_store.h): a name, a role and the Argon2id hash of the password. Analysts run dry runs, explain and export;
// approvers also commit and undo; admins also manage users.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/language.h"

namespace frtgn {
class Backend;
}

namespace frtgn::web {

enum class Role { Analyst = 1, Approver = 2, Admin = 3 };

[[nodiscard]] std::optional<Role> ParseRole(const std::string& text);
const char* RoleName(Role role);
// The role in the current language, for people ("analista", "analyst"): its
// code (RoleName) stays in JSON, the store and the command line's options.
const char* RoleForPeople(Role role);
// True when `role` may do what `needed` may (roles are ordered).
inline bool Allows(Role role, Role needed) { return static_cast<int>(role) >= static_cast<int>(needed); }

struct User {
    std::string name;
    Role role = Role::Analyst;
    std::string created;
    std::string stamp;  // changes with every change of the user
};

// The language a user chose for the pages, kept in USR.IDIOMA ("es", "en");
// nothing: the browser's.
std::optional<Language> StoredLanguage(const std::string& code);

// A user name is 1 to 20 letters, digits, '.', '_' or '-' (it names the
// user's text file in the application folder).
bool ValidUserName(const std::string& name);
// Throws UsageError naming what is wrong with a new password of user `name`.
void CheckNewPassword(const std::string& password, const std::string& name);

std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

// Throws UsageError for a bad name, a bad password or a name already there.
void AddUser(Backend& backend, const std::string& name, Role role, const std::string& password);
std::vector<User> ListUsers(Backend& backend);
// Removing or changing a user ends its sessions (in every process).
bool RemoveUser(Backend& backend, const std::string& name);
void ChangeRole(Backend& backend, const std::string& name, Role role);
void SetPassword(Backend& backend, const std::string& name, const std::string& password);
bool UserExists(Backend& backend, const std::string& name);
// The user's language for the pages (nothing: the browser's). Its sessions go on.
void SetUserLanguage(Backend& backend, const std::string& name, std::optional<Language> language);
// The user when `password` is theirs; nothing otherwise (unknown users take
// as long as wrong passwords).
[[nodiscard]] std::optional<User> Authenticate(Backend& backend, const std::string& name, const std::string& password);

}  // namespace frtgn::web
