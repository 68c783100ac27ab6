# Nystagmus detection over a one-hour recording.
if(TARGET zel_nystagmus)
  zel_bench(bench_nystagmus SOURCES nystagmus_bench.cpp DEPS zel_nystagmus)
endif()
