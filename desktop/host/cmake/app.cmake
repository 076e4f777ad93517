# The host's app logic, written only against shell/shell.h, and its unit tests with a fake shell.
add_library(velmo_app STATIC
  src/app/command.cpp
  src/app/cursor_feed.cpp
  src/app/fit.cpp
  src/app/run_main.cpp
  src/app/setup.cpp
  src/app/tray.cpp
)
target_include_directories(velmo_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmo_app PUBLIC nlohmann_json::nlohmann_json Threads::Threads)

if(BUILD_TESTING)
  file(GLOB VELMO_APP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_*_test.cpp)
  # run_main also runs with the real context builder and page store.
  add_executable(app_tests ${VELMO_APP_TESTS})
  target_include_directories(app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(app_tests PRIVATE velmo_app velmo_bundle GTest::gtest GTest::gtest_main)
  # Parameterised cases are listed by their names, without their values.
  gtest_discover_tests(app_tests NO_PRETTY_VALUES)
endif()
