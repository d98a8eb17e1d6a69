# Update download against a bare GET, memory without a size, unpack against unzip.
vt_add_bench(bench_update SOURCES bench_update.cpp ${CMAKE_SOURCE_DIR}/tests/support/httpserver.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/httpserver.h LIBS vt_update vt_resources)
