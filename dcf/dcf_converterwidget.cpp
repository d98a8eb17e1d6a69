#include "dcf/dcf_converterwidget.h"

#include "mainwindow/placeholders/placeholderpage.h"

DCF_ConverterWidget::DCF_ConverterWidget(QWidget *parent) : QWidget(parent)
{
    PlaceholderPage::fill(this, "DCF Generator");
}
