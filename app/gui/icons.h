// The program's own icons, drawn in one style: flat shapes with a darker outline, a white
// sheet for documents, green for adding and starting, red for removing and stopping.
#pragma once

#include <QIcon>

class QPainter;

namespace gui {

QIcon AppIcon();       // a rubber stamp over a page: the window and the program
// AppIcon's artwork, painted into the square (0, 0)-(32, 32): the icon theme's files are made from it.
void DrawAppIcon(QPainter &p);
QIcon AddFileIcon();   // a page with a plus
QIcon AddFolderIcon(); // a folder with a plus
QIcon RemoveIcon();    // a page with a minus
QIcon SettingsIcon();  // a gear
QIcon HelpIcon();      // a question mark in a circle
QIcon StartIcon();     // a play triangle: start the run
QIcon StopIcon();      // a square: stop the run
QIcon LockIcon();      // a padlock: the password dialog

} // namespace gui
