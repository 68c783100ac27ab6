# Opening the results of a 10-minute spontaneous test, and one repaint after a zone drag.
if(TARGET zel_spontaneous_ui)
  zel_bench(bench_spontaneous SOURCES spontaneous_bench.cpp DEPS zel_spontaneous_ui)
endif()
