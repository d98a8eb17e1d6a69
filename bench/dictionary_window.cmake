# The object dictionary window and the dictionary file chooser on the 5,000-object dictionary.
vt_add_bench(bench_dictwindow SOURCES bench_dictwindow.cpp LIBS vt_app
             DEPS vt_dat3_bench DEFS VT_DAT3_BENCH="${_vt_dat3_bench}")
