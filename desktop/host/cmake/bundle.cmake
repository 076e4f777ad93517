# The application bundle: configuration, permission set, page store (generated from web/),
# application context, default icon and the bridge script.

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

add_executable(page_store_gen tools/page_store_gen.cpp)
target_link_libraries(page_store_gen PRIVATE PkgConfig::BROTLI PkgConfig::GLIB)

# The page store holds what the page serves: every file of web/ but the browser mode's own
# server. Any file added, removed or changed regenerates the table.
file(GLOB_RECURSE VELMO_WEB_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false ${VELMO_WEB_DIR}/*)
list(REMOVE_ITEM VELMO_WEB_FILES ${VELMO_WEB_DIR}/serve.mjs)
set(VELMO_WEB_LIST ${CMAKE_CURRENT_BINARY_DIR}/generated/web_files.txt)
string(JOIN "\n" VELMO_WEB_LIST_TEXT ${VELMO_WEB_FILES})
file(CONFIGURE OUTPUT ${VELMO_WEB_LIST} CONTENT "${VELMO_WEB_LIST_TEXT}\n")

set(VELMO_PAGE_DATA ${CMAKE_CURRENT_BINARY_DIR}/generated/page_store_data.cpp)
add_custom_command(
  OUTPUT ${VELMO_PAGE_DATA}
  COMMAND page_store_gen pages ${VELMO_WEB_DIR} ${VELMO_WEB_LIST} ${VELMO_PAGE_DATA}
  DEPENDS page_store_gen ${VELMO_WEB_FILES} ${VELMO_WEB_LIST}
  COMMENT "Compressing the page store from web/"
  VERBATIM)

set(VELMO_BRIDGE_SRC ${CMAKE_CURRENT_BINARY_DIR}/generated/bridge_script.cpp)
add_custom_command(
  OUTPUT ${VELMO_BRIDGE_SRC}
  COMMAND page_store_gen text ${CMAKE_CURRENT_SOURCE_DIR}/src/bundle/bridge.js
          ${VELMO_BRIDGE_SRC} velmo::kBridgeScript
  DEPENDS page_store_gen ${CMAKE_CURRENT_SOURCE_DIR}/src/bundle/bridge.js
  COMMENT "Embedding the bridge script"
  VERBATIM)

add_library(velmo_bundle STATIC
  src/bundle/config.cpp
  src/bundle/permissions.cpp
  src/bundle/page_store.cpp
  src/bundle/context.cpp
  src/bundle/default_icon.cpp
  ${VELMO_PAGE_DATA}
  ${VELMO_BRIDGE_SRC})
target_include_directories(velmo_bundle PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmo_bundle PUBLIC nlohmann_json::nlohmann_json PRIVATE PkgConfig::BROTLI)

if(BUILD_TESTING)
  file(GLOB VELMO_BUNDLE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/bundle_*_test.cpp)
  add_executable(bundle_tests ${VELMO_BUNDLE_TESTS})
  target_link_libraries(bundle_tests PRIVATE velmo_bundle PkgConfig::BROTLI PkgConfig::GLIB
                        GTest::gtest_main)
  target_compile_definitions(bundle_tests PRIVATE
    VELMO_WEB_DIR="${VELMO_WEB_DIR}"
    VELMO_BRIDGE_JS="${CMAKE_CURRENT_SOURCE_DIR}/src/bundle/bridge.js")
  gtest_discover_tests(bundle_tests)

  add_test(NAME bundle_bridge_script
           COMMAND ${VELMO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/tests/bundle_bridge.test.js)
  set_tests_properties(bundle_bridge_script PROPERTIES
    ENVIRONMENT "VELMO_BRIDGE_JS=${CMAKE_CURRENT_SOURCE_DIR}/src/bundle/bridge.js")
endif()
