# The scope's plot, its cursor lines and value tags, the window's form and the time texts.
vt_add_test(tst_scopeformat SOURCES tst_scopeformat.cpp LIBS vt_scope)
vt_add_test(tst_scopeform SOURCES tst_scopeform.cpp LIBS vt_scope vt_resources)
vt_add_test(tst_scopeplot SOURCES tst_scopeplot.cpp LIBS vt_scope)
