#pragma once
#include <QString>

class QWidget;

// Stand-in content for a tool window whose own page is not built yet: a centred note
// with the window's name, at a size that shows it.
namespace PlaceholderPage {
void fill(QWidget *page, const QString &name);
}
