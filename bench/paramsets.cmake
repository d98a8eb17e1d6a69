# Parameter-set transfer: read and write rates against the simulated drive, file loads.
vt_add_bench(bench_transfer SOURCES bench_transfer.cpp LIBS vt_app
             DEPS simdrive vt_dat3_bench vt_dat3
             DEFS VT_DAT3_BENCH="${_vt_dat3_bench}" VT_BIN_DIR="${VT_BIN_DIR}")
