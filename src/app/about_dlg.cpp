#include "about_dlg.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
// dialog 100 in dialog units: x, y, width, height
struct Control {
    int x, y, w, h;
};
constexpr Control kDialog{0, 0, 193, 95};
constexpr Control kGroup{7, 7, 179, 62};
constexpr Control kLines[] = {
    {12, 17, 169, 8}, {12, 29, 169, 8}, {12, 41, 169, 8}, {12, 53, 169, 8}};
constexpr Control kOk{71, 74, 50, 14};
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Ovra Queue Manager");
    const QFont f = font();
    const QFontMetrics metrics(f);
    auto px = [&](const Control& c) { return DialogUnitsToPixels(f, c.x, c.y, c.w, c.h); };
    const char* const lines[] = {
        "Ovra Queue Manager by the Ovra render farm team",
        "Network Renderer Queue Manager",
        "Release 2.0",
        "Free to use and to share; no warranty of any kind.",
    };
    // The template's lines are sized for its own font; with another font a line can be wider
    // than its place. Each label takes the width and height its text needs, and the box and
    // the dialog grow by what the widest needs beyond the template.
    int grow = 0;
    for (int i = 0; i < 4; ++i) {
        const int need = metrics.horizontalAdvance(QString::fromUtf8(lines[i])) + 4;
        grow = std::max(grow, need - px(kLines[i]).width());
    }
    const int half = (grow + 1) / 2;
    auto widened = [&](QRect r) { return r.adjusted(0, 0, 2 * half, 0); };

    setFixedSize(widened(px(kDialog)).size());
    auto* group = new QGroupBox(this);
    group->setGeometry(widened(px(kGroup)));
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(lines[i], this);
        label->setAlignment(Qt::AlignCenter);
        QRect r = widened(px(kLines[i]));
        const int extra = std::max(0, metrics.height() - r.height());
        r.adjust(0, -extra / 2, 0, extra - extra / 2);
        label->setGeometry(r);
    }
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("control1");
    ok->setDefault(true);
    ok->setGeometry(px(kOk).translated(half, 0));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
