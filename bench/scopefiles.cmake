# Scope recordings: parse, save and clipboard text of 10^5 rows.
vt_add_bench(bench_scopefiles SOURCES bench_scopefiles.cpp LIBS vt_scope)
