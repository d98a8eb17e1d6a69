# The scope window against a fake engine: channels, capture, trigger settings, read-outs.
vt_add_test(tst_scopewindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopewindow.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_scope vt_params vt_fakeengine vt_resources)
# End to end through the main window against the simulated drive on a pseudo-terminal.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_scope_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_scope_defs)
    vt_add_test(tst_scopewindow_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopewindow_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
                LIBS vt_app vt_sim)
    # The same through the main window on a virtual CAN bus.
    vt_add_test(tst_scopewindow_can_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopewindow_can_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_CURRENT_LIST_DIR}/scopecane2elink.h
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim)
    # A slow drive's recording uploaded through the window, on either link.
    vt_add_test(tst_scopeupload_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopeupload_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
                LIBS vt_app vt_sim)
    vt_add_test(tst_scopeupload_can_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopeupload_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_CURRENT_LIST_DIR}/scopecane2elink.h
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim)
    target_compile_definitions(tst_scopeupload_can_e2e PRIVATE VT_SCOPE_TEST_CAN)
    # Writes and the recorder's start against a drive slower than supervision, on either link.
    vt_add_test(tst_slowdrive_window_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_slowdrive_window_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
                LIBS vt_app vt_sim
                SPLIT "writesInARow:table, 0 ms|writesInARow:table, 250 ms|writesInARow:table, 450 ms"
                      "writesInARow:samples, 0 ms|writesInARow:samples, 250 ms|writesInARow:samples, 450 ms" armOncePerStart)
    vt_add_test(tst_slowdrive_window_can_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_slowdrive_window_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_CURRENT_LIST_DIR}/scopecane2elink.h
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim
                SPLIT "writesInARow:table, 0 ms|writesInARow:table, 250 ms|writesInARow:table, 450 ms"
                      "writesInARow:samples, 0 ms|writesInARow:samples, 250 ms|writesInARow:samples, 450 ms" armOncePerStart)
    target_compile_definitions(tst_slowdrive_window_can_e2e PRIVATE VT_SCOPE_TEST_CAN)
  endif()
endif()
