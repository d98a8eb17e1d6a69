# The scope window against a fake engine: channels, capture, trigger settings, read-outs.
vt_add_test(tst_scopewindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopewindow.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_scope vt_params vt_fakeengine vt_resources)
