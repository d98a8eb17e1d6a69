# Memory kept per close and open of the link through the connect button, serial and CAN.
vt_add_bench(bench_linkcycle SOURCES bench_linkcycle.cpp LIBS vt_app
             DEPS simdrive vt_dat3 vt_sysfiles DEFS VT_BIN_DIR="${VT_BIN_DIR}")
