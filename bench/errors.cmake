# Error windows: history fill time against the pacing limit, GUI time per error-word reply.
vt_add_bench(bench_errors SOURCES bench_errors.cpp LIBS vt_app Qt5::Test
             DEPS simdrive vt_dat3 DEFS VT_BIN_DIR="${VT_BIN_DIR}")
