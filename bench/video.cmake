# Tracker speed and accuracy on the virtual camera; the acquisition at real-time pacing; the
# automatic video adjustment and its effect on the live picture.
zel_bench(bench_tracker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracker_bench.cpp DEPS zel_video zel_sim)
zel_bench(bench_acquisition SOURCES ${CMAKE_CURRENT_LIST_DIR}/acquisition_bench.cpp DEPS zel_sim_source)
zel_bench(bench_autoadjust SOURCES ${CMAKE_CURRENT_LIST_DIR}/autoadjust_bench.cpp DEPS zel_video zel_sim_source)
# The eye video: encoding cost and size per minute, replay read and seek.
zel_bench(bench_eyevideo SOURCES ${CMAKE_CURRENT_LIST_DIR}/eyevideo_bench.cpp DEPS zel_video zel_sim)
