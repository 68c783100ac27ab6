# The caloric results of one day opened with their detection.
if(TARGET zel_caloric)
  zel_bench(bench_caloric SOURCES caloric_bench.cpp DEPS zel_caloric)
  # The synthetic irrigations of the caloric tests.
  target_include_directories(bench_caloric PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
