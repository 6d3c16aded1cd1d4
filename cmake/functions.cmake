# Adds every subfolder that has a CMakeLists.txt, so that a new folder touches no common list.
function(qox_subfolders)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# Adds sources to the kernel library, with the `source_options` of their folder or of one above it.
function(qox_sources)
  target_sources(qox_kernels PRIVATE ${ARGN})
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY qox_kernels PROPERTY COMPILE_OPTIONS ${source_options})
endfunction()

# Sets up one of the two shipped libraries. Only C names leave it.
function(qox_library target)
  set(version_script ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINK_DEPENDS ${version_script})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fvisibility=hidden)
  target_link_options(${target} PRIVATE
    LINKER:--version-script=${version_script} LINKER:-Bsymbolic-functions LINKER:--as-needed)
endfunction()

# qox_test(<name> <sources>... [LIBRARIES <libraries>...]) makes the executable test_<name>.
function(qox_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" LIBRARIES)
  add_executable(test_${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(test_${name} PRIVATE ${arg_LIBRARIES} qox_test_support)
  gtest_discover_tests(test_${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES PROPERTIES TIMEOUT 900)
endfunction()

# qox_benchmark(<name> <sources>... [LIBRARIES <libraries>...]) makes the executable bench_<name>.
function(qox_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" LIBRARIES)
  add_executable(bench_${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${arg_LIBRARIES} qox_bench_support)
  add_dependencies(benchmarks bench_${name})
endfunction()
