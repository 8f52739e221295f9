#include "about_dlg.h"

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

using enum ControlKind;

// dialog 100: a group box round four centred lines, and OK
constexpr int kWidth = 193;
constexpr int kHeight = 95;
// the items' places in the table
constexpr int kGroup = 0;
constexpr int kFirstLine = 1;
constexpr int kLines = 4;
constexpr int kOk = 5;
constexpr DialogItem kItems[] = {
    {0, GroupBox, "", 7, 7, 179, 62},
    {0, Text, "Ovra Queue Manager by the Ovra render farm team", 12, 17, 169, 8, kCentred},
    {0, Text, "Network Renderer Queue Manager", 12, 29, 169, 8, kCentred},
    {0, Text, "Release 2.0", 12, 41, 169, 8, kCentred},
    {0, Text, "Free to use and to share; no warranty of any kind.", 12, 53, 169, 8, kCentred},
    {1, DefaultButton, "OK", 71, 74, 50, 14},
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Ovra Queue Manager");
    const QFont f = font();
    const QFontMetrics metrics(f);
    auto px = [&](int x, int y, int w, int h) { return DialogUnitsToPixels(f, x, y, w, h); };
    auto place = [&](const DialogItem& c) { return px(c.x, c.y, c.cx, c.cy); };
    const std::vector<QWidget*> controls = MakeControls(*this, kItems);
    // The template's lines are sized for its own font; with another font a line can be wider
    // than its place. Each label takes the width and height its text needs, and the box and
    // the dialog grow by what the widest needs beyond the template.
    int grow = 0;
    for (int i = kFirstLine; i < kFirstLine + kLines; ++i) {
        const int need = metrics.horizontalAdvance(QString::fromUtf8(kItems[i].text)) + 4;
        grow = std::max(grow, need - place(kItems[i]).width());
    }
    const int half = (grow + 1) / 2;
    auto widened = [&](QRect r) { return r.adjusted(0, 0, 2 * half, 0); };

    setFixedSize(widened(px(0, 0, kWidth, kHeight)).size());
    controls[kGroup]->setGeometry(widened(place(kItems[kGroup])));
    for (int i = kFirstLine; i < kFirstLine + kLines; ++i) {
        QRect r = widened(place(kItems[i]));
        const int extra = std::max(0, metrics.height() - r.height());
        r.adjust(0, -extra / 2, 0, extra - extra / 2);
        controls[i]->setGeometry(r);
    }
    controls[kOk]->setGeometry(place(kItems[kOk]).translated(half, 0));
    connect(FindControl<QPushButton>(*this, 1), &QPushButton::clicked, this, &QDialog::accept);
}
