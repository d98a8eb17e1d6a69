# Firmware download through the real download page beside the engine alone, on RS485,
# CAN and RS232 against simdrive; the GUI thread's longest stall during the CAN segments.
vt_add_bench(bench_download_page SOURCES bench_download_page.cpp LIBS vt_download vt_comm vt_core
             DEPS simdrive vt_dat3 DEFS VT_BIN_DIR="${VT_BIN_DIR}")
