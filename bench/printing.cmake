if(TARGET zel_printing_qt AND TARGET zel_printing_file)
  zel_bench(bench_patientfile SOURCES patientfile_bench.cpp
            DEPS zel_printing_file zel_printing_qt zel_examination)
endif()
