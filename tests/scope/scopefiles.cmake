# Scope recordings: the text codec of ".scope3" and ".scope" files.
vt_add_test(tst_scoperecording SOURCES tst_scoperecording.cpp LIBS vt_scope)
