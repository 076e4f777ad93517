#pragma once
// The table that tools/page_store_gen writes from web/ (page_store_data.cpp in the build tree).
#include <cstddef>
#include <string_view>

#include "bundle/page_store.h"

namespace velmo::generated {

extern const PageEntry* const kPageEntries;
extern const std::size_t kPageEntryCount;
extern const std::string_view* const kScriptHashes;
extern const std::size_t kScriptHashCount;

}  // namespace velmo::generated
