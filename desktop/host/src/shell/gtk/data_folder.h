#pragma once
// The web view's data folder (data_folder.cpp).
#include <string>

namespace velmo::shell::gtk {

// The user's data folder for the package, or a writable copy of it for this run when it cannot
// be written (said once on stderr).
std::string website_data_folder(const std::string& package_name);

}  // namespace velmo::shell::gtk
