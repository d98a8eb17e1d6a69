# Parameter tables against a drive slower than supervision's tick, on either link.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_slowtables_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_slowtables_defs)
    foreach(_vt_link serial can)
      set(_vt_name tst_slowtables_e2e)
      set(_vt_link_sources)
      if(_vt_link STREQUAL "can")
        set(_vt_name tst_slowtables_can_e2e)
        set(_vt_link_sources ${CMAKE_SOURCE_DIR}/tests/scope/scopecane2elink.h)
      endif()
      vt_add_test(${_vt_name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_slowtables_e2e.cpp ${_vt_link_sources}
                  ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim
                  SPLIT "driveChangeShows:0 ms|driveChangeShows:250 ms" "driveChangeShows:450 ms" "driveChangeShows:after one lost segment of 100A00"
                        refusedWriteGivesWayToDriveValue valueNotTakenTurnsGrey)
    endforeach()
    target_compile_definitions(tst_slowtables_can_e2e PRIVATE VT_TABLES_TEST_CAN)
  endif()
endif()
