# Patient database with 100 000 patients: listing, the open dialog's sorted list, compaction.
if(TARGET zel_patients)
  zel_bench(bench_patients SOURCES patients_bench.cpp DEPS zel_patients)
endif()
if(TARGET zel_patients_ui)
  zel_bench(bench_patients_dialogs SOURCES patients_dialog_bench.cpp DEPS zel_patients_ui)
endif()
