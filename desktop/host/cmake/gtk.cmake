# The Linux backend of the shell (GTK 3, WebKitGTK 4.1, Ayatana AppIndicator, X11) and the
# `velmo` executable.
pkg_check_modules(VELMO_GTK REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 ayatana-appindicator3-0.1 x11 fontconfig)

add_library(velmo_shell_gtk STATIC
  src/shell/gtk/bridge_reply.cpp
  src/shell/gtk/data_folder.cpp
  src/shell/gtk/fonts.cpp
  src/shell/gtk/shell_context.cpp
  src/shell/gtk/gtk_shell.cpp
  src/shell/gtk/icon.cpp
  src/shell/gtk/helper_processes.cpp
  src/shell/gtk/main_thread.cpp
  src/shell/gtk/page.cpp
  src/shell/gtk/session.cpp
  src/shell/gtk/tray.cpp
  src/shell/gtk/remap.cpp
  src/shell/gtk/window.cpp
  src/shell/gtk/x11.cpp)
target_include_directories(velmo_shell_gtk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
# The cairo calls that keep the web view's backing store exact (backing_store.cpp) must be
# defined in the executable itself and exported, so they stand before libcairo's for WebKit.
add_library(velmo_backing_store OBJECT src/shell/gtk/backing_store.cpp)
target_include_directories(velmo_backing_store PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmo_backing_store PRIVATE PkgConfig::VELMO_GTK)
target_sources(velmo_shell_gtk INTERFACE $<TARGET_OBJECTS:velmo_backing_store>)
target_link_options(velmo_shell_gtk INTERFACE
  "LINKER:--export-dynamic-symbol=cairo_image_surface_create_for_data"
  "LINKER:--export-dynamic-symbol=cairo_surface_mark_dirty_rectangle"
  "LINKER:--export-dynamic-symbol=cairo_set_source_surface")
target_link_libraries(velmo_shell_gtk
  PUBLIC velmo_shell velmo_bundle nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::VELMO_GTK)

add_executable(velmo src/main.cpp)
target_link_libraries(velmo PRIVATE velmo_app velmo_bundle velmo_shell_gtk)
set_target_properties(velmo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

if(BUILD_TESTING)
  # A test program for the desktop end-to-end run: the shell with a small probe page.
  add_executable(shell_probe tests/e2e/shell_probe.cpp)
  target_link_libraries(shell_probe PRIVATE velmo_shell_gtk velmo_bundle PkgConfig::BROTLI)
  set_target_properties(shell_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
