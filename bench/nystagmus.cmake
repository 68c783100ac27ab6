# Nystagmus detection over a one-hour recording.
if(TARGET zel_nystagmus AND TARGET zel_sim AND TARGET zel_video)
  zel_bench(bench_nystagmus SOURCES nystagmus_bench.cpp DEPS zel_nystagmus zel_sim zel_video)
endif()
