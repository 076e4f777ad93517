#pragma once
// The web view's data folder (data_folder.cpp).
#include <string>

namespace velmo::shell::gtk {

// The user's data folder for the package, or a writable copy of it for this run when it cannot
// be written (said once on stderr).
std::string website_data_folder(const std::string& package_name);

// Empty when the data folder and its local-storage folder take a new file with room in it and
// the stored look's files there can be opened for writing; else which of them cannot be written,
// and why (read-only, full, a file where a folder belongs or the reverse).
std::string data_folder_problem(const std::string& folder);

}  // namespace velmo::shell::gtk
