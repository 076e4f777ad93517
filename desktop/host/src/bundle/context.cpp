/*
 * Parses version text into its semantic-version parts and builds the application context from the
 * fixed configuration, the permission set, the default icon, the bridge script and the page store
 * handed in. The result is either the whole context or the first error met: a version that does
 * not parse, or a permission set that fails to build.
 */
#include "bundle/context.h"

#include <charconv>

#include "bundle/bridge.h"

namespace velmo {

namespace {

bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers.
bool valid_idents(std::string_view s) {
  // A dot at either end would leave an empty identifier. This check also makes s[i - 1] below safe
  // to read, because a dot can never be at index 0.
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (s[i - 1] == '.') return false;
    } else if (!is_ident_char(s[i])) {
      return false;
    }
  }
  return true;
}

bool parse_number(std::string_view s, uint64_t& out) {
  // Rejects leading zeros such as "01" but accepts a lone "0". from_chars fails on a value above
  // the uint64_t range, and the end check rejects trailing text such as "3a".
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  auto bad = [&] { return fail("version \"" + std::string(text) + "\" is not a semantic version"); };
  SemVer v;
  std::string_view core = text;
  // The build part is split off first, so a dash inside it, as in "1.0.0+b-1", is not taken as the
  // start of a pre-release part.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_idents(v.build)) return bad();
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_idents(v.pre)) return bad();
    core = core.substr(0, dash);
  }
  uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return bad();
    if (!parse_number(core.substr(0, dot), *parts[i])) return bad();
    core = i < 2 ? core.substr(dot + 1) : std::string_view{};
  }
  return v;
}

Result<Context> build_context(PageStore pages) {
  Config config = make_config();
  PageStore store = std::move(pages);

  PackageInfo package;
  package.name = config.product_name;
  auto version = parse_semver(config.version);
  if (!version) return version.error();
  package.version = version.value();
  package.package_name = "velmo";

  auto permissions = make_permission_set();
  if (!permissions) return permissions.error();

  return Context{
      .config = std::move(config),
      .package = std::move(package),
      .app_icon = std::nullopt,
      .default_icon = default_icon(),
      .tray_icon = std::nullopt,
      .permissions = std::move(permissions.value()),
      .pages = std::move(store),
      .bridge_scripts = {kBridgeScript},
  };
}

}  // namespace velmo
