# The shell's platform-free parts (the page's bridge message reader, the rules of the backing
# store's twin) are built into the GTK backend (gtk.cmake); here are their unit tests, which need
# no GTK.
if(BUILD_TESTING)
  file(GLOB VELMO_SHELL_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_*_test.cpp)
  add_executable(shell_tests ${VELMO_SHELL_TESTS} src/shell/bridge_message.cpp)
  target_include_directories(shell_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(shell_tests PRIVATE nlohmann_json::nlohmann_json GTest::gtest_main)
  gtest_discover_tests(shell_tests)
endif()
