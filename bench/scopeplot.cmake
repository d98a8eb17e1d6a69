# The scope plot: cost per sample, full and window redraws of 4 x 10^6 points against a plain
# plot, one mouse move with four value tags.
vt_add_bench(bench_scopeplot SOURCES bench_scopeplot.cpp LIBS vt_scope)
