#pragma once
// What the page may call over the host bridge. The shell runs `admit` for every call before
// doing anything with it:
//   - "plugin:<module>|<operation>" calls are module operations served by the shell itself; they
//     pass only when listed in `allowed` and one rule matches the calling window's label and the
//     page's origin (our own, kLocalScheme://kLocalHost).
//   - any other name is an application command (e.g. "set_interactive"); the application declares
//     no permissions of its own, so it passes from a local page and the command table decides.
// Nothing here lets the page move, resize, focus, show, hide or close the window, switch its
// click-through, or end or hide the application.
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velmo {

// A window-label pattern: "*" any run of characters, "?" one character, all else literal.
// The whole label must match ("cat" matches "cat" and nothing else).
class LabelPattern {
 public:
  static Result<LabelPattern> compile(std::string_view text);
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::regex re_;
};

enum class OriginKind { local, remote };

struct AccessRule {
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;  // none: the rule names no page view
  OriginKind origin = OriginKind::local;
  bool has_scope = false;
};

struct PermissionSet {
  std::map<std::string, std::vector<AccessRule>, std::less<>> allowed;  // ordered by name
  std::map<std::string, std::vector<AccessRule>, std::less<>> denied;   // empty
  std::map<std::string, std::vector<std::string>, std::less<>> scopes;  // empty
  std::vector<std::string> global_scopes;                               // empty
  bool app_declares_permissions = false;

  // ok() when the call may run; otherwise an error naming the refused call.
  // `origin` is the calling page's URI (or just its origin); local means our own scheme.
  Status admit(std::string_view call, std::string_view window_label,
               std::string_view webview_label, std::string_view origin) const;
};

// The module operations the host bridge offers, by full call name, sorted.
const std::vector<std::string>& bridge_operations();

// True for a module operation ("plugin:<module>|<operation>"), which the shell serves itself;
// every other call name is an application command.
bool is_module_call(std::string_view call);

// True when the URI (or bare origin) is on our own origin: scheme kLocalScheme (letter case
// ignored, as parsers lower it) and exactly the host kLocalHost, with no user or port. Any other
// host under our scheme is another origin: the web view keeps a custom scheme's host as written.
bool is_local_origin(std::string_view uri);

// Every bridge operation with one rule for the window "cat", local origin only.
Result<PermissionSet> make_permission_set();

}  // namespace velmo
