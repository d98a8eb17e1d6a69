#pragma once
#include <QString>

class QWidget;

// Stand-in content for a tool window whose own page is not built yet: a centred note
// with the window's name (the main window's title text, translated as it is there), at a
// size that shows it.
namespace PlaceholderPage {
void fill(QWidget *page, const char *windowTitle);
// Writes the note again in the current language.
void retranslate(QWidget *page, const char *windowTitle);
}
