#pragma once
// Dialog templates are laid out in dialog units: a quarter of the font's average character
// width across, an eighth of its height down. This turns them into pixels for a given font.

#include <QFont>
#include <QRect>

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);
