# Tracker speed and accuracy on the virtual camera; the acquisition at real-time pacing.
zel_bench(bench_tracker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracker_bench.cpp DEPS zel_video zel_sim)
zel_bench(bench_acquisition SOURCES ${CMAKE_CURRENT_LIST_DIR}/acquisition_bench.cpp DEPS zel_sim_source)
