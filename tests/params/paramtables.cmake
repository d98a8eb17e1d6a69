# Parameter tables and PDO pages.
vt_add_test(tst_specialisttable
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_specialisttable.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
  LIBS vt_params vt_fakeengine)
vt_add_test(tst_pdowidget
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pdowidget.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
  LIBS vt_params)
# End to end through the main window against the simulated drive.
if(TARGET vt_sim AND TARGET vt_comm)
  vt_add_test(tst_specialisttable_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_specialisttable_e2e.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
    LIBS vt_app vt_sim)
  vt_add_test(tst_livefields_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_livefields_e2e.cpp ${CMAKE_SOURCE_DIR}/tests/scope/scopewindowe2e.h
            ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
    LIBS vt_app vt_sim)
endif()
