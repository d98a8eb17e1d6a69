# The digital I/O pages: reply overhead with both pages open, polarity click to icon.
vt_add_bench(bench_digitalio SOURCES bench_digitalio.cpp LIBS vt_app Qt5::Test
             DEPS simdrive vt_dat3 vt_sysfiles DEFS VT_BIN_DIR="${VT_BIN_DIR}")
