# Scope recordings: the text codec of ".scope3" and ".scope" files.
vt_add_test(tst_scoperecording SOURCES tst_scoperecording.cpp LIBS vt_scope)
# The scope window's recordings: open, save, copy and the import view.
vt_add_test(tst_scopefiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopefiles.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_scope vt_params vt_fakeengine vt_resources)
