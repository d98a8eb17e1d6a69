# Scope window: PC sampling and a drive recording through the window against the pacing
# limit, GUI time per sample at 10^4 and 10^6 stored samples, a unit change of 4 x 10^5 samples.
vt_add_bench(bench_scopewindow SOURCES bench_scopewindow.cpp LIBS vt_app Qt5::Test
             DEPS simdrive vt_dat3 DEFS VT_BIN_DIR="${VT_BIN_DIR}")
