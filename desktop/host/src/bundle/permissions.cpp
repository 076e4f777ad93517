/*
 * Builds the fixed permission set and decides whether a bridge call may run. The operation list is
 * sorted once at start-up. make_permission_set gives each operation one rule for the window "cat"
 * from the local origin. admit then checks each call against that set, using is_local_origin on
 * the page's address and glob-compiled LabelPattern regexes on the labels.
 */
#include "bundle/permissions.h"

#include <algorithm>
#include <cctype>

#include "bundle/config.h"

namespace velmo {

namespace {

// Read-only queries and event listening only: a setter added here would let the page undo the
// host's window management.
const std::vector<std::string> kOperations = [] {
  std::vector<std::string> ops = {
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:window|current_monitor",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|is_focused",
      "plugin:window|is_visible",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
  };
  // Sorted once here, so bridge_operations returns the list in name order.
  std::sort(ops.begin(), ops.end());
  return ops;
}();

// Translates a glob into an ECMAScript regex. "*" becomes ".*" and "?" becomes "."; letters and
// digits are kept, and every other character is escaped. So "a.b" becomes "a\.b", where the dot is
// literal.
std::string glob_to_regex(std::string_view text) {
  std::string re;
  for (char c : text) {
    if (c == '*') {
      re += ".*";
    } else if (c == '?') {
      re += '.';
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      re += c;
    } else {
      re += '\\';
      re += c;
    }
  }
  return re;
}

bool rule_matches(const AccessRule& rule, std::string_view window, std::string_view webview,
                  bool local) {
  // Only a local-origin rule is limited by origin here; a rule marked remote passes for either
  // origin.
  if (rule.origin == OriginKind::local && !local) return false;
  auto any = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const LabelPattern& p) { return p.matches(label); });
  };
  // A rule holds when any of its window patterns matches the window label, or any of its page-view
  // patterns matches the page-view label.
  return any(rule.windows, window) || any(rule.webviews, webview);
}

Error refused(std::string_view call, std::string_view why) {
  return fail("call \"" + std::string(call) + "\" refused: " + std::string(why));
}

}  // namespace

Result<LabelPattern> LabelPattern::compile(std::string_view text) {
  LabelPattern p;
  p.text_ = std::string(text);
  try {
    // A pattern that the regex library rejects is returned as an error naming the pattern text.
    p.re_ = std::regex(glob_to_regex(text), std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    return fail("window pattern \"" + p.text_ + "\": " + e.what());
  }
  return p;
}

bool LabelPattern::matches(std::string_view label) const {
  return std::regex_match(label.begin(), label.end(), re_);
}

bool is_module_call(std::string_view call) { return call.starts_with("plugin:"); }

bool is_local_origin(std::string_view uri) {
  const size_t n = kLocalScheme.size();
  if (uri.size() < n + 3 || uri.substr(n, 3) != "://") return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != kLocalScheme[i]) return false;
  const std::string_view rest = uri.substr(n + 3);
  if (!rest.starts_with(kLocalHost)) return false;
  const std::string_view after = rest.substr(kLocalHost.size());
  return after.empty() || after[0] == '/' || after[0] == '?' || after[0] == '#';
}

const std::vector<std::string>& bridge_operations() { return kOperations; }

Result<PermissionSet> make_permission_set() {
  PermissionSet set;
  for (const auto& op : kOperations) {
    // Each rule gets a fresh pattern; if any pattern fails to compile, the whole set fails.
    auto pattern = LabelPattern::compile("cat");
    if (!pattern) return pattern.error();
    AccessRule rule;
    rule.windows.push_back(std::move(pattern.value()));
    rule.origin = OriginKind::local;
    set.allowed[op].push_back(std::move(rule));
  }
  set.app_declares_permissions = false;
  return set;
}

Status PermissionSet::admit(std::string_view call, std::string_view window_label,
                            std::string_view webview_label, std::string_view origin) const {
  const bool local = is_local_origin(origin);
  // While the application declares no permissions, application commands skip the allowed and
  // denied maps. Only a remote origin refuses them.
  if (!is_module_call(call) && !app_declares_permissions) {
    // Application commands: the command table decides whether it knows the name.
    if (!local) return refused(call, "not allowed for a remote page");
    return ok();
  }
  // A denial takes precedence over any allowance.
  if (denied.find(call) != denied.end()) return refused(call, "denied");
  auto entry = allowed.find(call);
  if (entry == allowed.end()) return refused(call, "not allowed");
  for (const auto& rule : entry->second)
    if (rule_matches(rule, window_label, webview_label, local)) return ok();
  return refused(call, local ? "not allowed for window \"" + std::string(window_label) + "\""
                             : "not allowed for a remote page");
}

}  // namespace velmo
