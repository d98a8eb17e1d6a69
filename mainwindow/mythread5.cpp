/*
 * Constructs a plain QObject that its parent, if given, owns.
 */
#include "mainwindow/mythread5.h"

MyThread5::MyThread5(QObject *parent) : QObject(parent) {}
