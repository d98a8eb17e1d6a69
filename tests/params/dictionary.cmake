# Object dictionary window, dictionary file chooser and Modbus list.
set(_vt_dict_support ${CMAKE_CURRENT_SOURCE_DIR}/dictionaryfixture.h ${CMAKE_SOURCE_DIR}/tests/support/promptrecorder.h)
vt_add_test(tst_dictionarywidget SOURCES tst_dictionarywidget.cpp ${_vt_dict_support} LIBS vt_app vt_fakeengine)
vt_add_test(tst_changedat SOURCES tst_changedat.cpp ${_vt_dict_support} LIBS vt_app)
vt_add_test(tst_modbustable SOURCES tst_modbustable.cpp ${_vt_dict_support} LIBS vt_app)
# End to end with the main window against the simulated drive.
if(TARGET vt_sim AND TARGET vt_comm)
  vt_add_test(tst_dictionary_e2e SOURCES tst_dictionary_e2e.cpp ${_vt_dict_support} LIBS vt_app vt_sim)
endif()
