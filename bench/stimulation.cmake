# The virtual patient's cost per field, and the plug-in call through the entry table.
zel_bench(bench_stimulation SOURCES stimulation_bench.cpp DEPS zel_stimulation zel_sim)
