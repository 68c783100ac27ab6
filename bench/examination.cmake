# Test files: listing a patient's 500 tests, reading and saving a one-hour two-eye trace.
if(TARGET zel_examination)
  zel_bench(bench_examination SOURCES examination_bench.cpp DEPS zel_examination)
endif()
