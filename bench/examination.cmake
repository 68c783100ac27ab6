# Test files: listing a patient's 500 tests, reading and saving a one-hour two-eye trace.
if(TARGET zel_examination)
  zel_bench(bench_examination SOURCES examination_bench.cpp DEPS zel_examination)
endif()
# An examination recorded through the life cycle at real-time pacing, every core busy.
if(TARGET zel_examination AND TARGET zel_sim_source)
  zel_bench(bench_lifecycle SOURCES lifecycle_bench.cpp DEPS zel_examination zel_sim_source)
endif()
