zel_bench(bench_display SOURCES display_bench.cpp DEPS zel_printing)
if(TARGET zel_display_qt)
  zel_bench(bench_display_qt SOURCES display_qt_bench.cpp DEPS zel_display_qt)
endif()
