# Workspace files: File > Open of a small workspace and of one whose table group fills the
# size bound.
vt_add_bench(bench_workspace SOURCES bench_workspace.cpp LIBS vt_app Qt5::Test
             DEPS vt_dat3 vt_sysfiles DEFS VT_BIN_DIR="${VT_BIN_DIR}")
