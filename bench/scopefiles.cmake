# Scope recordings: open in the scope window against parsing alone, save and copy, 10^5 rows.
vt_add_bench(bench_scopefiles SOURCES bench_scopefiles.cpp LIBS vt_scope vt_params
             DEPS vt_dat3 vt_sysfiles DEFS VT_BIN_DIR="${VT_BIN_DIR}")
