# DCF generation: load and save on the 5,000-object dictionary, a reading pass against simdrive.
vt_add_bench(bench_dcf SOURCES bench_dcf.cpp LIBS vt_app
             DEPS simdrive vt_dat3_bench vt_dat3
             DEFS VT_DAT3_BENCH="${_vt_dat3_bench}" VT_BIN_DIR="${VT_BIN_DIR}")
