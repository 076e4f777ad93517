# Benchmarks and fuzz targets (bench/ at the repository root). None is built by default or run by
# ctest:
#   cmake --build build --target page_store_bench && build/page_store_bench
#   bench/fuzz/run.sh   (configures its own clang build with -DVELMO_FUZZ=ON)
set(VELMO_BENCH_DIR ${CMAKE_CURRENT_SOURCE_DIR}/../../bench)

add_executable(page_store_bench EXCLUDE_FROM_ALL ${VELMO_BENCH_DIR}/page-store/page_store_bench.cpp)
target_link_libraries(page_store_bench PRIVATE velmo_bundle)
target_compile_definitions(page_store_bench PRIVATE VELMO_EXE="$<TARGET_FILE:velmo>")

option(VELMO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VELMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMO_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(VELMO_FUZZ_FLAGS -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  set(VELMO_HOST_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src)

  # The generated table is plain data: built once, without instrumentation.
  add_library(velmo_fuzz_page_data STATIC EXCLUDE_FROM_ALL ${VELMO_PAGE_DATA})
  target_include_directories(velmo_fuzz_page_data PUBLIC ${VELMO_HOST_SRC})

  add_executable(fuzz_page_store EXCLUDE_FROM_ALL
    ${VELMO_BENCH_DIR}/fuzz/page_store_fuzz.cpp ${VELMO_HOST_SRC}/bundle/page_store.cpp)
  target_include_directories(fuzz_page_store PRIVATE ${VELMO_HOST_SRC})
  target_compile_options(fuzz_page_store PRIVATE ${VELMO_FUZZ_FLAGS})
  target_link_options(fuzz_page_store PRIVATE ${VELMO_FUZZ_FLAGS})
  target_link_libraries(fuzz_page_store PRIVATE velmo_fuzz_page_data PkgConfig::BROTLI)

  add_executable(fuzz_bridge_message EXCLUDE_FROM_ALL
    ${VELMO_BENCH_DIR}/fuzz/bridge_message_fuzz.cpp
    ${VELMO_HOST_SRC}/app/command.cpp ${VELMO_HOST_SRC}/bundle/permissions.cpp
    ${VELMO_HOST_SRC}/shell/bridge_call.cpp ${VELMO_HOST_SRC}/shell/bridge_message.cpp
    ${VELMO_HOST_SRC}/shell/page_events.cpp)
  target_include_directories(fuzz_bridge_message PRIVATE ${VELMO_HOST_SRC}
                             ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_options(fuzz_bridge_message PRIVATE ${VELMO_FUZZ_FLAGS})
  target_link_options(fuzz_bridge_message PRIVATE ${VELMO_FUZZ_FLAGS})
  target_link_libraries(fuzz_bridge_message PRIVATE nlohmann_json::nlohmann_json)
endif()
