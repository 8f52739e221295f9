#pragma once
// The program's pictures, drawn rather than loaded: the twelve 16-pixel tree images in their
// fixed order, the five tool-bar images, the no-entry sign of a drag and the application icon.

#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

inline constexpr int kTreeImageCount = 12;

// Tree images by index:
//  0 grey box (inactive or unknown job, and its servers)   6 red bar (not used)
//  1 green pyramid (active job, working)                    7 grey box on a line (server)
//  2 red pyramid (active job, a server failed)              8 green triangle on a line (working)
//  3 black pyramid (active job, nobody working)             9 red bar on a line (failed)
//  4 green film frame (not used)                           10 dotted outline on a line (excluded)
//  5 blue sphere (complete job)                            11 yellow cylinder (the manager)
QPixmap TreeImage(int index);

// Tool-bar images: 0 Connect, 1 Activate/Deactivate, 2 Delete, 3 Properties, 4 Refresh.
QIcon ToolBarImage(int index);

// Bitmap 149: the no-entry sign a dragged job shows while it is outside the tree, 20 pixels
// square, transparent around the sign.
inline constexpr int kForbiddenImageSize = 20;
QPixmap ForbiddenImage();

// The application icon is the manager's picture (tree image 11), drawn at every size the
// desktop asks for from the one drawing, which works in a 16-unit square.
inline constexpr int kApplicationIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
void PaintManagerPicture(QPainter& p);
QImage ApplicationIconImage(int size);
QIcon ApplicationIcon();
