# Parameter sets: the file codecs, the transfer pages, the command page and the engine's
# report of write replies.
vt_add_test(tst_paramsetfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_paramsetfiles.cpp LIBS vt_params)
vt_add_test(tst_transfersettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transfersettings.cpp
            ${CMAKE_CURRENT_LIST_DIR}/transferfixture.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_params vt_fakeengine vt_resources)
vt_add_test(tst_initsavereboot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_initsavereboot.cpp
            ${CMAKE_CURRENT_LIST_DIR}/transferfixture.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_params vt_fakeengine)
if(TARGET vt_comm)
  vt_add_test(tst_writereply SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writereply.cpp
              ${CMAKE_SOURCE_DIR}/tests/comm/commtestutil.h LIBS vt_comm)
endif()
# End to end against the simulated drive, once the connection dialog is part of the build.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_ps_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_ps_defs)
    vt_add_test(tst_transfer_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transfer_e2e.cpp
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim)
  endif()
endif()

# Not a test: screenshots of the transfer window and the command page (run under Xvfb).
if(TARGET vt_sim AND TARGET vt_comm AND "VT_HAVE_COMMDIALOG" IN_LIST _vt_ps_defs)
  add_executable(shot_transfer ${CMAKE_CURRENT_LIST_DIR}/shot_transfer.cpp)
  set_target_properties(shot_transfer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(shot_transfer PRIVATE vt_app vt_sim vt_testsupport)
endif()
