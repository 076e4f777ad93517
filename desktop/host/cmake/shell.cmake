# The shell's platform-free part: the page's bridge messages, how a call is admitted and where it
# goes, the page's event listeners and the script that delivers an event. The GTK backend
# (gtk.cmake) is built on it; its unit tests need no GTK. The rules of the backing store's twin
# (shell/gtk/store_twin.h) are header-only and tested here too.
add_library(velmo_shell STATIC
  src/shell/bridge_call.cpp
  src/shell/bridge_message.cpp
  src/shell/page_events.cpp)
target_include_directories(velmo_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmo_shell PUBLIC nlohmann_json::nlohmann_json)

if(BUILD_TESTING)
  file(GLOB VELMO_SHELL_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_*_test.cpp)
  add_executable(shell_tests ${VELMO_SHELL_TESTS})
  target_include_directories(shell_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(shell_tests PRIVATE velmo_shell GTest::gtest_main)
  gtest_discover_tests(shell_tests)
endif()
