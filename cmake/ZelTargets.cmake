# Helpers that give every target of ours the same flags and enforce the library split:
# a pure library never links Qt, so a Qt include in it fails to compile.

# GCC 12 reports maybe-uninitialized (sanitizers) and restrict (-O2) falsely inside the standard
# library; they stay warnings.
set(ZEL_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-error=maybe-uninitialized -Wno-error=restrict)
# The GCC names above mean nothing to clang (the fuzz build).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND ZEL_WARNINGS -Wno-unknown-warning-option)
endif()
# Arithmetic must be reproducible: no fused multiply-add, no fast-math.
set(ZEL_FP_FLAGS -ffp-contract=off -fno-fast-math)

function(zel_apply_flags target)
  target_compile_options(${target} PRIVATE ${ZEL_WARNINGS} ${ZEL_FP_FLAGS})
endfunction()

# zel_pure_library(name SOURCES ... [DEPS ...])
function(zel_pure_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  zel_apply_flags(${name})
  set_property(TARGET ${name} PROPERTY ZEL_PURE ON)
  foreach(dep IN LISTS A_DEPS)
    if(dep MATCHES "^Qt6?::")
      message(FATAL_ERROR "pure library ${name} must not link ${dep}")
    endif()
  endforeach()
endfunction()

# zel_qt_library(name SOURCES ... [DEPS ...]): window code; may link Qt and pure libraries.
function(zel_qt_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${A_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  zel_apply_flags(${name})
endfunction()

# zel_test(name SOURCES ... DEPS ... [LABELS ...]): one gtest executable, its cases
# discovered by ctest. Label "threads" puts a test in the ThreadSanitizer run (./zel tsan).
function(zel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  zel_apply_flags(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${A_LABELS}")
  # Where tests find the sources and the other built programs.
  target_compile_definitions(${name} PRIVATE ZEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()
