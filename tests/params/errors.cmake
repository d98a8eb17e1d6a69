# Error windows: the display of the error-state words with their masks, and the history.
vt_add_test(tst_errordisplay SOURCES tst_errordisplay.cpp LIBS vt_params vt_resources)
vt_add_test(tst_errorhistory SOURCES tst_errorhistory.cpp LIBS vt_params)
# End to end through the main window against the simulated drive.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_err_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_err_defs)
    vt_add_test(tst_errors_e2e SOURCES tst_errors_e2e.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
                LIBS vt_app vt_sim)
  endif()
endif()
