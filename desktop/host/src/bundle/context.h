#pragma once
// The application context: the one fixed record the shell runs the application with
// (shell::Builder::run takes it). `build_context` assembles it on the start-up thread from the
// compiled-in configuration, permission set, default icon and bridge script, plus the page store
// that main hands in; it never returns a partial context.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/config.h"
#include "bundle/default_icon.h"
#include "bundle/page_store.h"
#include "bundle/permissions.h"
#include "common/result.h"

namespace velmo {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;    // pre-release part, empty when none
  std::string build;  // build part, empty when none
  bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH[-pre][+build]"; numbers without leading zeros.
Result<SemVer> parse_semver(std::string_view text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct Context {
  Config config;
  PackageInfo package;
  std::optional<std::vector<uint8_t>> app_icon;  // none
  IconView default_icon;
  std::optional<IconView> tray_icon;             // none: setup makes the tray icon in code
  PermissionSet permissions;
  PageStore pages;
  std::vector<std::string_view> bridge_scripts;  // exactly one: kBridgeScript
};

Result<Context> build_context(PageStore pages);

}  // namespace velmo
