# The windows on a slow or lossy link (lost answers, replies twice, a clamping drive, another
# client's replies), on either link.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_lossy_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_lossy_defs)
    set(_vt_lossy_pieces
        "lossyLink:drive at 0 ms, samples|lossyLink:drive at 250 ms, samples|lossyLink:drive at 450 ms, samples|lossyLink:drive at 450 ms, table"
        "lossyLink:a read's answer lost, samples|lossyLink:a read's answer lost, table|lossyLink:a write's answer lost, samples|lossyLink:a write's answer lost, table|lossyLink:a text segment's answer lost"
        "lossyLink:every reply sent twice, the copy 30 ms late|lossyLink:a slow drive that clamps and echoes|lossyLink:a drive that clamps and echoes"
        "lossyLink:replies of another object every 100 ms, a read's answer lost|lossyLink:replies of another object every 100 ms, the drive silent|lossyLink:the recorder's start refused after a lost read")
    vt_add_test(tst_lossylink_window_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lossylink_window_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
                LIBS vt_app vt_sim SPLIT ${_vt_lossy_pieces})
    vt_add_test(tst_lossylink_window_can_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lossylink_window_e2e.cpp
                ${CMAKE_CURRENT_LIST_DIR}/scopewindowe2e.h ${CMAKE_CURRENT_LIST_DIR}/scopecane2elink.h
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim SPLIT ${_vt_lossy_pieces}
                "lossyLink:every reply sent twice")
    target_compile_definitions(tst_lossylink_window_can_e2e PRIVATE VT_SCOPE_TEST_CAN)
  endif()
endif()
