# Parameter tables and PDO pages.
vt_add_test(tst_specialisttable
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_specialisttable.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
  LIBS vt_params vt_fakeengine)
vt_add_test(tst_pdowidget
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pdowidget.cpp ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
  LIBS vt_params)
