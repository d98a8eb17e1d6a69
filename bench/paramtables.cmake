# Parameter table: build time and its growth per row, re-colouring, GUI time per reply.
vt_add_bench(bench_tables SOURCES bench_tables.cpp LIBS vt_app
             DEPS vt_dat3 DEFS VT_BIN_DIR="${VT_BIN_DIR}")
