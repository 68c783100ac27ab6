# Patient database with 100 000 patients: listing, the open dialog's sorted list, compaction.
if(TARGET zel_patients)
  zel_bench(bench_patients SOURCES patients_bench.cpp DEPS zel_patients)
endif()
