# Scope recordings: the text codec of ".scope3" and ".scope" files.
vt_add_test(tst_scoperecording SOURCES tst_scoperecording.cpp LIBS vt_scope)
# The scope window's recordings: open, save, copy and the import view.
vt_add_test(tst_scopefiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopefiles.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h
            LIBS vt_scope vt_params vt_fakeengine vt_resources)
# Recordings opened in the main window's scope window with the link open to the simulated
# drive on a pseudo-terminal.
if(TARGET vt_sim AND TARGET vt_comm)
  get_target_property(_vt_scopefiles_defs vt_mainwindow INTERFACE_COMPILE_DEFINITIONS)
  if("VT_HAVE_COMMDIALOG" IN_LIST _vt_scopefiles_defs)
    vt_add_test(tst_scopefiles_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scopefiles_e2e.cpp
                ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h LIBS vt_app vt_sim)
  endif()
endif()
